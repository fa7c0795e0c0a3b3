#pragma once
// What the document-workbook benchmarks share: 5,050 lines in four levels
// (10 top lines, each with 4 lines, each with 5, each with 24 leaves) in
// 211 blocks, the format switched to the sample template, a breakdown sheet
// per block and 30 lines a page, hidden levels "○"; the run's variant of
// the format; and the floor, the same sheets, rows and cells written
// straight through the workbook layer.

#include "bench/bench_modules.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <vector>

// Adds the lines through `lines` and commits them; the lines of each block
// in the order the book writes the blocks.
inline std::vector<int> BenchBookLines(BenchLines &lines)
{
    std::vector<int> blockSizes;
    blockSizes.push_back(10);
    for (int a = 0; a < 10; ++a) {
        const QString pa = lines.add(TDM_db_m::NO_ID, 0, 4, a);
        blockSizes.push_back(4);
        for (int b = 0; b < 4; ++b) {
            const QString pb = lines.add(pa, 1, 5, b);
            blockSizes.push_back(5);
            for (int k = 0; k < 5; ++k) {
                const QString pc = lines.add(pb, 2, 24, k);
                blockSizes.push_back(24);
                for (int i = 0; i < 24; ++i)
                    lines.add(pc, 3, 0, i);
            }
        }
    }
    lines.commit();
    return blockSizes;
}

// The format `formatId` on `templatePath`, every heading its own sheet of
// 30 lines a page.
inline void BenchBookFormat(TDM_db_lookup &lookup, const QString &formatId, const QString &templatePath)
{
    ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
    f.Locate(QStringLiteral("FORMAT_ID"), formatId);
    f.Edit();
    f.FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(templatePath);
    f.FieldByName(QStringLiteral("HIDE_CHILD_PRINT_FLG")).SetAsString(QStringLiteral("○"));
    f.FieldByName(QStringLiteral("RECORD_SU2")).SetAsInteger(30);
    f.Post();
}

// The format's switches of a run: 0 formulas kept; 1 values in place of
// formulas with the total-line fonts, the heaviest final pass.
inline void BenchBookVariant(TDM_db_lookup &lookup, int variant)
{
    ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
    f.Edit();
    if (variant == 1) {
        f.FieldByName(QStringLiteral("FUNC_FLG")).Clear();
        f.FieldByName(QStringLiteral("KEI_FLG")).SetAsString(QStringLiteral("○"));
        f.FieldByName(QStringLiteral("KEI_B_FLG")).SetAsString(QStringLiteral("○"));
    } else {
        f.FieldByName(QStringLiteral("FUNC_FLG")).SetAsString(QStringLiteral("○"));
        f.FieldByName(QStringLiteral("KEI_FLG")).Clear();
        f.FieldByName(QStringLiteral("KEI_B_FLG")).Clear();
    }
    f.Post();
}

// The sheets a book has at `path`.
inline int BenchBookSheets(const QString &path)
{
    xlsx::TXlsx r;
    r.ReadBook(path);
    const int sheets = r.SheetCount();
    r.CloseBook();
    return sheets;
}

// The floor: a breakdown sheet per block, each line row copied from the
// detail row and written (marker, number, item, specification, quantity,
// unit, unit price, amount formula, remark), the fill rows copied, the
// sheet header.
inline void BenchBareLayerWrite(benchmark::State &state, const std::vector<int> &blockSizes,
                                const QString &templatePath, const QString &out)
{
    for (auto _ : state) {
        xlsx::TXlsx x;
        x.OpenBook(out, templatePath);
        const int tpl = x.SheetNo2(QStringLiteral("内訳"));
        constexpr int dsr = 3;
        int n = 0;
        for (size_t blk = 0; blk < blockSizes.size(); ++blk) {
            x.CopySheet(tpl, x.SheetCount(), QStringLiteral("工事項目 %1").arg(blk));
            x.SetSheetNo(x.SheetCount() - 1);
            x.Cell(QStringLiteral("**KAISYA")).PutStr(QStringLiteral("会社"));
            const int lines = blockSizes[blk];
            const int rows = (lines + 29) / 30 * 30;
            for (int y = 0; y < rows; ++y) {
                if (y)
                    x.RowCopy(dsr, dsr + y);
                for (int c = 1; c <= 8; ++c)
                    x.Pos(c, dsr + y).PutValue(QVariant());
                if (y >= lines)
                    continue;
                const int r = dsr + y + 1;
                x.Pos(0, dsr + y).PutStr(QStringLiteral("%1").arg(++n, 10, 10, QLatin1Char('0')));
                x.Pos(2, dsr + y).PutStr(QStringLiteral("工事項目"));
                x.Pos(3, dsr + y).PutStr(QStringLiteral("仕様"));
                x.Pos(4, dsr + y).Attr().PutFormat(QStringLiteral("#,##0"));
                x.Pos(4, dsr + y).PutDouble(3);
                x.Pos(5, dsr + y).PutStr(QStringLiteral("式"));
                x.Pos(6, dsr + y).Attr().PutFormat(QStringLiteral("#,##0"));
                x.Pos(6, dsr + y).PutDouble(1000);
                x.Pos(7, dsr + y).Attr().PutFontColor(0x8000000C);
                x.Pos(7, dsr + y).PutFunc(QStringLiteral("TRUNC(E%1*G%1)").arg(r), 3000.0);
                x.Pos(8, dsr + y).PutStr(QString());
            }
        }
        x.DelSheet(tpl);
        x.CloseBook();
    }
}
