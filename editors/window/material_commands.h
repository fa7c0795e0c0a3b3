#pragma once
// The materials of a line editor window, for every kind of document with a
// line tree: "部材リスト" (F6) fills the current line from the editor's own
// materials list, by the list's transfer switches; "部材マスタへ登録"
// registers the current line as a new material. The window is the
// materials list's owner (continuous writing appends and inserts lines
// through the window's own line commands). The kind names its fields.

#include "data/modules/pick_lists.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TDM_db_m;

namespace window {

class TLineEditorWindow;
class ILineOperations;

// A line field and the material's field it takes.
struct MaterialField {
    const char *line;
    const char *material;
};

struct MaterialProfile {
    QString kind;                     // "見積", "請求": the list's caller
    const char *subIdField;           // the line's row id ("M_SUB_ID")
    // Written on a line without children, in this order (a unit price after
    // the list price and rates overrides what they computed). A line with
    // children takes only KOMOKU_NAME and SHIYO.
    std::vector<MaterialField> leafFields;
};

class TMaterialCommands : public QObject, public IBuzaiListOwner {
    Q_OBJECT
public:
    // Connects A_BUZAI_LIST and A_BUZAI_APPEND of `w`; the materials list is
    // made now when the program's PickLists exist, else at its first use.
    TMaterialCommands(TLineEditorWindow &w, ILineOperations &d, TDM_db_m &m, MaterialProfile profile);
    ~TMaterialCommands() override;

    void A_BUZAI_LISTExecute();
    void A_BUZAI_APPENDExecute();

    QString BuzaiKind() const override { return profile_.kind; }
    ds::ClientDataSet &BuzaiLines() override;
    bool LockCheck(bool dlg) override;
    bool A_APPEND() override;
    bool A_INSERT() override;

    static const QString BuzaiSubOpenText;

private:
    bool lineCommand(const char *name);
    void dropCellEditor();

    TLineEditorWindow &w_;
    ILineOperations &d_;
    TDM_db_m &m_;
    MaterialProfile profile_;
    // The editor's own materials list (made with the editor, freed with it).
    std::unique_ptr<IBuzaiList> buzaiList_;
};

}  // namespace window
