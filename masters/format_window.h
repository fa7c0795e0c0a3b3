#pragma once
// The report-format master window (TF_format, "書式"): every report format,
// narrowed by the kind tabs, listed with its kind's icon and the file names
// of its template books coloured by whether they exist. From here formats
// are created (the kind asked on the tab "すべて"), copied together with
// their template books, edited and deleted (formats no document uses), the
// template folder of the listed formats and of the execution budget's
// print setting is changed, and formats are imported, exported and
// renumbered.

#include "masters/master_window.h"

#include <functional>

class QTabBar;

namespace masters {

class TF_format : public TMasterWindow {
    Q_OBJECT
public:
    explicit TF_format(QWidget *owner);
    ~TF_format() override;

    QTabBar *PageControl1 = nullptr;  // すべて, 見積書, 請求書, 注文書, 注文請書
    QMenu *PM_PATH = nullptr;         // 選択 / 入力 (toolbar drop-down and submenu 参照)
    QAction *A_INS_COPY = nullptr;
    QAction *A_CHANGE_PATH = nullptr;
    QAction *A_PATH_SELECT = nullptr;
    QAction *A_PATH_EDIT = nullptr;
    QAction *A_INSERT_M = nullptr;
    QAction *A_INSERT_S = nullptr;
    QAction *A_INSERT_T = nullptr;
    QAction *A_INSERT_U = nullptr;

    // The kind of the current tab; empty on "すべて".
    QString TabKind() const;
    // The kind a new format gets: InsertKind's, else the tab's.
    QString NewKind() const;
    // A new format of `kind` (the editor of the kind, modally).
    void InsertKind(const QString &kind);
    // The current format copied, with its template books when the user
    // wants them.
    void A_INS_COPYExecute();
    void A_PATH_EDITExecute();
    void A_PATH_SELECTExecute();
    // Repoints the template paths of the listed formats to the files of the
    // same names in `NewFolder` where such a file exists, stores them in one
    // transaction, then offers the execution budget's template. False when
    // nothing was stored (refused folder, conflict).
    bool TEMPLATE_FOLDER_CHANGE(const QString &NewFolder);

    // The platform's folder dialog: (owner, title, start) → the folder, or
    // empty when cancelled. Tests answer it.
    static inline std::function<QString(QWidget *, const QString &title, const QString &start)> ChooseFolder;

    // Copies the template book `source` to `target` through a temporary
    // file in the target's folder, so that a failure leaves any file at
    // `target` as it was. An existing target is kept (true, nothing copied).
    // False with the reason in `why` on failure.
    static bool CopyTemplateBook(const QString &source, const QString &target, QString *why);

protected:
    void RowStates(int rows) override;

private:
    void buildFormatActions();
    void markSortTitles();
    void refreshFormatLookup();
    QString pendingKind_;  // InsertKind's kind while the base's insert runs
};

extern TF_format *F_format;

// The main window's opener of TF_format (A_M_FORMAT).
void RegisterFormatWindow();

}  // namespace masters
