// The grade checklist: the grade-limit question, runs of records of one date and variety
// joined into rows, eight grade columns, and pages of 66 printer lines.
#include "reports/print_checklist.h"

#include <array>
#include <string>
#include <vector>

#include "reports/grade_limit.h"
#include "rules/grade_bands.h"
#include "shell/coin_file.h"
#include "shell/columns.h"
#include "shell/numbers.h"
#include "shell/screens.h"
#include "shell/texts.h"

namespace quarvel::reports {
namespace {

using shell::Session;

constexpr std::string_view checklist_title = "       PRINT CHECKLIST      ";
constexpr std::string_view higher_than_71 = "VALUE HIGHER THAN 71";
constexpr int rows_per_page = 50;
// A file this long or shorter always fits one page, whatever number of rows it yields.
constexpr int one_page_records = 55;

int grade_of(const data::CoinRecord& r) {
    return rules::grade_value(r.grade.view());
}

// The variety stands two places left of its heading; the grade cells and the total follow
// the grade headings.
constexpr std::array<shell::Column, 3> checklist_columns = {
    {{"VARIETY", 10, 8}, {"DATE", 29, 29}, {": AG: G : VG: F : VF: EF: AU: MS: TOTAL", 39, 39}}};

void page_heading(Session& s, const shell::Headings& h) {
    auto& p = s.printer;
    p.tab(8);
    p.print(h.denomination.view());
    p.print(" ");
    p.print(h.variety.view());
    p.print("-");
    p.print(shell::list_form(h.count));
    p.print("RECORDS");
    p.newline();
    p.newline();
    p.tab(checklist_columns[2].heading_col);
    p.print(": 03: 04: 08: 12: 20: 40: 50: 60:");
    p.newline();
    shell::column_headings(p, checklist_columns);
}

void page_footer(Session& s, float grade_limit) {
    auto& p = s.printer;
    p.tab(10);
    p.print(s.today());
    p.tab(30);
    p.print("LIST ALL COINS BELOW GRADE");
    p.print(shell::list_form(grade_limit));
    p.newline();
}

void print_rows(Session& s, shell::OpenCoinFile& f, float grade_limit) {
    auto& p = s.printer;
    const shell::Headings& h = f.headings;
    const int count = h.count;
    const std::vector<data::CoinRecord> records = data::read_coins(f.file(), count);

    page_heading(s, h);
    int line_count = 0;
    int n = 1;
    while (n <= count) {
        const data::CoinRecord& first = records[static_cast<std::size_t>(n - 1)];
        std::array<float, rules::grade_band_count> quantities{};
        int row_grade = 0;
        for (const data::CoinRecord* r = &first;;) {
            const int grade = grade_of(*r);
            row_grade = 0;
            if (grade >= 1) {
                quantities[static_cast<std::size_t>(rules::grade_band(grade))] +=
                    static_cast<float>(r->quantity);
                row_grade = grade;
            }
            if (n >= count) break;
            const data::CoinRecord& next = records[static_cast<std::size_t>(n)];
            if (next.date != first.date || next.variety != first.variety) break;
            ++n;
            r = &next;
        }

        float total = 0;
        std::string cells;
        for (float q : quantities) {
            total += q;
            cells += q > 0 ? ":__X" : ":___";
        }
        if (static_cast<float>(row_grade) < grade_limit) {
            const std::array<std::string, checklist_columns.size()> values = {
                first.variety.str(), first.date.str(), cells + ":  " + shell::list_form(total)};
            for (std::size_t i = 0; i < values.size(); ++i) {
                p.tab(checklist_columns[i].value_col);
                p.print(values[i]);
            }
            p.newline();
            ++line_count;
        }
        // n is the run's last record: break only when more follow in a file too long for
        // one page.
        if (line_count == rows_per_page && count > n && count > one_page_records) {
            p.newline();
            page_footer(s, grade_limit);
            line_count = 0;
            p.blank_lines(10);
            page_heading(s, h);
        }
        ++n;
    }
    p.newline();
    page_footer(s, grade_limit);
    if (line_count > 0) p.blank_lines(60 - line_count);
}

}  // namespace

void print_checklist(Session& s) {
    for (;;) {  // an invalid grade entry starts again at the selection
        std::optional<shell::OpenCoinFile> chosen = shell::choose_coin_file(s, checklist_title);
        if (!chosen) return;
        s.con.clear();

        const GradeLimit limit = ask_grade_limit(s, shell::Colour::bright_white, higher_than_71);
        if (limit.answer == GradeAnswer::menu) return;
        if (limit.answer == GradeAnswer::again) continue;
        const auto grade_limit = static_cast<float>(shell::read_number(limit.typed));
        if (shell::destination_box(s, shell::Destinations::printer_only) ==
            shell::Destination::cancel) {
            return;
        }
        s.con.clear();
        shell::standard_colour(s);
        print_rows(s, *chosen, grade_limit);
        return;
    }
}

}  // namespace quarvel::reports
