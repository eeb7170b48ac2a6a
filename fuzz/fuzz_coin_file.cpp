// Fuzz target: a coin file's bytes through the record decoding, the amounts the value report
// reads straight from the bytes, and the money sums and templates every report prints.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "data/failure.h"
#include "data/records.h"
#include "shell/numbers.h"

using namespace quarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    float value_total = 0.0f, cost_total = 0.0f;
    bool overflowed = false;
    for (std::size_t off = 0; off + data::coin_record_size <= size; off += data::coin_record_size) {
        const std::span<const std::uint8_t, data::coin_record_size> raw(data + off,
                                                                        data::coin_record_size);
        const data::CoinRecord r = data::CoinRecord::decode(raw);
        const auto back = r.encode();
        if (!std::equal(back.begin(), back.end(), raw.begin())) std::abort();
        const data::CoinAmounts a = data::coin_amounts(raw);
        if (a.quantity != r.quantity) std::abort();
        if (std::bit_cast<std::uint32_t>(a.value) != std::bit_cast<std::uint32_t>(r.value))
            std::abort();
        // What a screen line and a printed line show: never a bare "inf" or "nan".
        for (const std::string& shown :
             {shell::fixed2(r.value, 8), shell::fixed2(r.cost, 9), shell::list_form(r.value)}) {
            if (shown.find("inf") != std::string::npos || shown.find("nan") != std::string::npos)
                std::abort();
        }
        if (overflowed) continue;
        try {
            value_total = shell::add_product(value_total, r.quantity, r.value);
            cost_total = shell::add_product(cost_total, r.quantity, r.cost);
        } catch (const data::Error& f) {
            if (f.number != data::error::overflow) std::abort();
            overflowed = true;
        }
        if (!overflowed && (!std::isfinite(value_total) || !std::isfinite(cost_total)))
            std::abort();
    }
    return 0;
}
