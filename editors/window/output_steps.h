#pragma once
// The steps every document's outputs (print, workbook, PDF) go through
// before they run: the report format chosen (from the format list when the
// document has none), the document's format made the current one, its
// template found (or the format editor offered), and, for a format that
// prints only hidden levels, a hidden level present.

#include "platform/tree/node_store.h"

#include <QString>

#include <functional>

class QWidget;
class TDM_db_lookup;
namespace ds {
class ClientDataSet;
}

namespace window {

// The format editor of a format id (modal); true when it saved the format.
using EditFormatFn = std::function<bool(QWidget *owner, const QString &formatId)>;

extern const QString NoFormatText;       // "帳票書式が選ばれていません。"
extern const QString NoHiddenLevelText;  // "隠し階層が存在しません。書式の設定を見直してください"
// "<TAX_PRINT> のテンプレートファイルが見つかりません。" and the path; with
// no TAX_PRINT (a kind with one template) "テンプレートファイルが見つかりません。".
QString MissingTemplateText(const QString &taxPrint, const QString &path);
// The name an output proposes: "<format> No<number><suffix>" when
// SAVE_FILE_NAME is "No", else "<format> <project name><suffix>";
// characters no file name may hold are dropped.
QString ProposedFileName(const QString &saveFileName, const QString &formatName, const QString &number,
                         const QString &kojiName, const QString &suffix);

// The header's FORMAT_ID, picked from the format list (CALL `call`) and
// posted when the header shows no format name; false when none was chosen.
bool ChooseFormat(QWidget &owner, ds::ClientDataSet &header, TDM_db_lookup &lookup, const QString &call);
// The header's format is the current row of CDS_T_FORMAT; else false with
// NoFormatText shown (never the template of another format).
bool LocateFormat(QWidget &owner, const ds::ClientDataSet &header, TDM_db_lookup &lookup);
// The same for a header that keeps its format under other names (an
// order's H_FORMAT_ID / H_FORMAT_NAME and U_FORMAT_ID / U_FORMAT_NAME).
struct FormatFields {
    const char *id = "FORMAT_ID";
    const char *name = "FORMAT_NAME";
};
bool ChooseFormat(QWidget &owner, ds::ClientDataSet &header, TDM_db_lookup &lookup, const QString &call,
                  const FormatFields &fields);
bool LocateFormat(QWidget &owner, const ds::ClientDataSet &header, TDM_db_lookup &lookup,
                  const FormatFields &fields);
// The template of the current format for the document kind `kind` and
// `taxPrint` exists; else the message and, with `editFormat`, the format
// editor. A format saved there is tested again: still no template, the
// message again and false.
bool TemplateExists(QWidget &owner, TDM_db_lookup &lookup, const QString &kind, const QString &taxPrint,
                    const EditFormatFn &editFormat);
// The current format prints only hidden levels ("●").
bool PrintsHiddenOnly(TDM_db_lookup &lookup);

// Whether some line lies under a heading marked "○" (its children hidden).
template <class Tree>
bool HiddenLevelExists(const Tree &tree)
{
    // A heading marked to hide its children counts only when it has some.
    for (tree::NodeId n = tree.First(); n != tree::NoNode; n = tree.Next(n))
        if (tree.Data(n).R_HIDE_CHILD_FLG == QStringLiteral("○") && tree.HasChildren(n))
            return true;
    return false;
}

}  // namespace window
