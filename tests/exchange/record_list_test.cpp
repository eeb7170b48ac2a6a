// The record tables on a narrowing terminal: each shape gives up its columns one at a time, in
// its own order, each at the first width its line no longer fits.
#include "exchange/record_list.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace quarvel::testing {
namespace {

// The heading of `shape`'s table on a terminal `columns` wide.
std::string heading(exchange::RecordList::Shape shape, int columns) {
    exchange::CoinFile f;
    f.master_record = 1;
    f.description = description(1, "DOLLAR", "MORGAN", 100, "1878", "000100A1");
    f.name = "000100A1";
    f.records = {coin("1878", "8 TF", "63", 3, 1.5f, 0.25f)};
    std::string written;
    exchange::RecordList list(exchange::TableFormat::table, shape, columns,
                              [&](std::string_view s) { written += s; });
    list.add(f, exchange::FileColumns(f), 1, f.records[0]);
    list.finish("");
    return written.substr(0, written.find('\n'));
}

TEST(RecordListTable, ColumnsAreDroppedOneByOneInTheirOrder) {
    using Shape = exchange::RecordList::Shape;
    struct Case {
        Shape shape;
        int columns;
        std::string heading;
    } cases[] = {
        {Shape::search, 107,
         "FILE     SERIES                          REC DATE     VARIETY              GR    QTY  "
         "     COST      VALUE"},
        {Shape::search, 106,
         "FILE      REC DATE     VARIETY              GR    QTY       COST      VALUE"},
        {Shape::search, 75,
         "FILE     DATE     VARIETY              GR    QTY       COST      VALUE"},
        {Shape::search, 70, "FILE     DATE     VARIETY              GR    QTY      VALUE"},
        {Shape::search, 59, "FILE     DATE     VARIETY              GR    QTY"},
        {Shape::search, 48, "FILE     DATE     VARIETY              GR"},
        {Shape::search, 41, "FILE     DATE     VARIETY"},
        {Shape::want_list, 67,
         " REC DATE     VARIETY              GR    QTY       COST      VALUE"},
        {Shape::want_list, 66, " REC DATE     VARIETY              GR    QTY      VALUE"},
        {Shape::want_list, 55, " REC DATE     VARIETY              GR    QTY"},
        {Shape::want_list, 44, "DATE     VARIETY              GR    QTY"},
        {Shape::want_list, 39, "DATE     VARIETY              GR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heading(c.shape, c.columns), c.heading)
            << (c.shape == Shape::search ? "search " : "want list ") << c.columns;
    }
}

}  // namespace
}  // namespace quarvel::testing
