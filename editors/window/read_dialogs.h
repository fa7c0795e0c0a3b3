#pragma once
// The dialogs that read lines from another document: "見積書から内訳を読込み"
// (TF_mitsumori_read) and "請求書から内訳を読込み" (TF_seikyu_read). Both are
// one dialog over a readlines::ReadSource: the number field with its pick
// list, the document's work name, the line tree with a three-state check box
// on every line, the lock rules of the lock settings, and the column widths
// and size kept between runs. The caller shows it modally and, when OK_FLG
// is set, reads Tree() and Lines() before freeing it.

#include "editors/document/read_lines.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class QTreeView;
class TDM_db_lookup;
class TDM_db_m;
namespace ui {
class ButtonEdit;
}
namespace ds {
class ClientDataSet;
}

class TReadLinesDialog : public QDialog {
    Q_OBJECT
public:
    // `openId`: the document open in the editor, left out of the pick list.
    TReadLinesDialog(const readlines::ReadSource &source, TDM_db_m &m, TDM_db_lookup &lookup, const QString &openId,
                     QWidget *parent = nullptr);
    ~TReadLinesDialog() override;

    const readlines::ReadSource &Source() const { return source_; }
    readlines::ReadTree &Tree() { return *tree_; }
    // The read dataset; open while the dialog lives.
    ds::ClientDataSet &Lines() const;

    bool OK_FLG = false;
    bool ON_LIST_FLG = false;
    bool LOCK_FLG = false;

    ui::ButtonEdit *E_NO = nullptr;  // E_M_NO / E_S_NO
    QLineEdit *E_KOJI_NAME = nullptr;
    QPushButton *B_ALL = nullptr;
    QTreeView *VST = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    // The number typed: chooses the one document with it, or none.
    void NumberChanged();
    // F4 or the field's button: the pick list.
    void PickFromList();
    // The chosen document's lines into the tree, unless the lock forbids it.
    void Load();
    // "読込実行(&E)".
    void B_OKClick();
    // "すべて選択(&A)" / "すべて非選択".
    void SetAllChecked(bool on);

protected:
    QString openIdOfChoice() const { return chosenId_; }
    void setChosenId(const QString &id) { chosenId_ = id; }
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void rebuildModel();
    void saveWidths();

    const readlines::ReadSource &source_;
    TDM_db_m &m_;
    TDM_db_lookup &lookup_;
    QString excludeId_;
    QString chosenId_;
    std::unique_ptr<readlines::ReadTree> tree_;
    class Model;
    Model *model_ = nullptr;
    bool shownOnce_ = false;
};

// "見積書から内訳を読込み".
class TF_mitsumori_read : public TReadLinesDialog {
    Q_OBJECT
public:
    TF_mitsumori_read(TDM_db_m &m, TDM_db_lookup &lookup, const QString &openMId, QWidget *parent = nullptr);
    QString OPEN_M_ID() const { return openIdOfChoice(); }
};

// "請求書から内訳を読込み".
class TF_seikyu_read : public TReadLinesDialog {
    Q_OBJECT
public:
    TF_seikyu_read(TDM_db_m &m, TDM_db_lookup &lookup, const QString &openSId, QWidget *parent = nullptr);
    QString OPEN_S_ID() const { return openIdOfChoice(); }
};
