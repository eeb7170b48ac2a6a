#include "cli/completion.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "syntax/completion.h"

namespace quarvel::cli {

Run setup_completion(CLI::App& sub) {
    auto shell = std::make_shared<std::string>();
    sub.add_option("SHELL", *shell, "the shell the script is for")
        ->required()
        ->check(
            CLI::IsMember(std::vector<std::string>(syntax::shells.begin(), syntax::shells.end())));
    sub.footer(
        "Example: quarvel completion bash > ~/.local/share/bash-completion/completions/quarvel\n"
        "See quarvel(1).");
    CLI::App* program = sub.get_parent();
    return [shell, program](Context& ctx) {
        ctx.out << syntax::completion_script(syntax_of(*program), *shell);
        return status::ok;
    };
}

}  // namespace quarvel::cli
