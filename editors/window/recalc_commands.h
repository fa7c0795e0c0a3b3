#pragma once
// The recalculations every line editor window has: "再集計" (the totals
// summed again from the lines) and "金額の再計算" (every line's amount from
// its quantity and price). Each is a call of the document; afterwards the
// tree is rebuilt and the commands' states follow the lines.

#include <QObject>

namespace window {

class TLineEditorWindow;
class ILineOperations;

class TRecalcCommands : public QObject {
    Q_OBJECT
public:
    TRecalcCommands(TLineEditorWindow &w, ILineOperations &d);
    ~TRecalcCommands() override;

    void A_ALL_RECALCExecute();
    void A_KINGAKU_RECALCExecute();

private:
    void changed();

    TLineEditorWindow &w_;
    ILineOperations &d_;
};

}  // namespace window
