// The template part of command.h.
#pragma once

#include "data/failure.h"

namespace quarvel::cli {

// Both handlers return the reporter's status, so neither exception type leaves this call; an
// exception of an unrelated type passes on.
template <typename Body>
int run_command(const Job& ctx, std::string_view name, Body&& body) {
    try {
        return body();
    } catch (const CommandError& e) {
        return report_error(ctx, name, e);
    } catch (const data::Failure& f) {
        return report_failure(ctx, name, f);
    }
}

}  // namespace quarvel::cli
