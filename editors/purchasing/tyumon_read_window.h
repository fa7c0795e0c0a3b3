#pragma once
// "実行予算を読込み": the picker of budget lines over TTyumonReadModel, a
// check-box tree of the estimate's lines with their planned and holding
// suppliers, its pop-up and the two buttons. The order editor shows it
// modally and reads the checked lines when OK_FLG is set.

#include "editors/purchasing/tyumon_read.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeView;
namespace tree {
class NodeTreeModel;
}

class TF_tyumon_read : public QDialog {
    Q_OBJECT
public:
    static const QString FormName;  // "F_tyumon_read"

    TF_tyumon_read(TDM_db_m &m, QWidget *owner);
    ~TF_tyumon_read() override;

    QString OPEN_M_ID;
    QString OPEN_HATTYUSAKI_ID;
    bool OK_FLG = false;
    TTyumonReadModel &Model() { return model_; }
    QAction *Action(const QString &name) const { return actions_.value(name); }
    // Reads the lines and builds the tree (done when shown).
    void Load();
    // A click on a line's box: checked or not, the lines below alike.
    void Toggle(tree::NodeId n);
    void B_OKClick();

    QLabel *L_SU = nullptr;
    QLabel *L_HATTYUSAKI_NAME = nullptr;
    QTreeView *VST = nullptr;
    tree::NodeTreeModel *VSTModel = nullptr;
    QMenu *PM_VST = nullptr;
    QPushButton *B_ALL_ON = nullptr;
    QPushButton *BitBtn2 = nullptr;  // "読込実行(&E)"
    QPushButton *BitBtn1 = nullptr;  // "キャンセル"

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QVariant cell(tree::NodeId n, int column, int role) const;
    void changed();

    TTyumonReadModel model_;
    QHash<QString, QAction *> actions_;
    bool loaded_ = false;
};
