#pragma once
// The report-format editors: one record dialog on the main data module's
// CDS_FORMAT that creates, copies or edits one row of T_FORMAT, configured
// by the kind of format it edits. TF_format_sub_m edits estimate formats
// (two template books, every layout mark, three level choices),
// TF_format_sub_s invoice formats (one template book, no budget-only lines,
// two level choices) and TF_format_sub_t order forms and acknowledgements
// (one template book and the four plain marks). A column a kind does not
// offer keeps its stored value. The check boxes and radio buttons are
// written back into the row only where they change it, so that saving an
// unchanged format writes nothing.
//
// Beside them the decoration dialog TF_format_sub_midashi (font and style of
// heading or total rows), which the budget print settings open too.

#include "masters/record_dialog.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ds {
class ClientDataSet;
}
namespace ui {
class ButtonEdit;
class FontCombo;
}  // namespace ui

namespace masters {

inline const QString kFormatEditorBusyText = QStringLiteral("すでに登録画面が開かれています。");
inline const QString kFormatCodeRequiredText = QStringLiteral("コードNoを入力して下さい。");
inline const QString kFormatNameRequiredText = QStringLiteral("書式名を入力して下さい。");
inline const QString kTemplateMissingText = QStringLiteral("テンプレートファイルが見つかりません。");
inline const QString kRowsPerPageText = QStringLiteral("1ページの出力数を入力してください。");
inline const QString kFileMissingText = QStringLiteral("ファイルが見つかりません。");
inline const QString kCopyPrefix = QStringLiteral("（コピー） ");
inline const QString kDefaultDecorationFont = QStringLiteral("Meiryo UI");

// The decoration dialog: a font and bold, italic and underline. OK_FLG
// tells whether "OK" closed it.
class TF_format_sub_midashi : public QDialog {
    Q_OBJECT
public:
    explicit TF_format_sub_midashi(QWidget *owner);

    ui::FontCombo *CB_FONT = nullptr;
    QCheckBox *CB_B = nullptr;
    QCheckBox *CB_I = nullptr;
    QCheckBox *CB_U = nullptr;
    QPushButton *BB_OK = nullptr;
    QPushButton *BB_CANCEL = nullptr;
    bool OK_FLG = false;

protected:
    void showEvent(QShowEvent *event) override;
};

// What the three editors differ in.
enum class FormatEditorKind {
    Estimate,  // "見積書"
    Invoice,   // "請求書"
    Order,     // "注文書" and "注文請書"
};

class TF_format_sub : public TRecordDialog {
    Q_OBJECT
public:
    TF_format_sub(FormatEditorKind kind, QWidget *owner);
    ~TF_format_sub() override;

    FormatEditorKind Kind() const { return kind_; }

    // ---- Opener's side (SetMode "新規" / "修正" as every record dialog) ----
    QString &OPEN_FORMAT_ID = OPEN_KEY;  // empty for a new or copied format
    QString OLD_CD;                      // the code when the opener opened it
    bool INS_COPY_MODE = false;          // a new format copied from COPY_DATASET's row
    ds::ClientDataSet *COPY_DATASET = nullptr;
    QString INS_FORMAT_KUBUN;            // kind of a new format
    QString INS_XLS_PATH1;               // template paths of a copy
    QString INS_XLS_PATH2;               // (the estimate editor only)

    // ---- Controls ----
    ui::ButtonEdit *DBE_CD = nullptr;
    QLineEdit *DBE_FORMAT_NAME = nullptr;
    ui::ButtonEdit *DBE_XLS_PATH1 = nullptr;
    ui::ButtonEdit *DBE_XLS_PATH2 = nullptr;  // estimate only
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;           // estimate only
    QCheckBox *CB_HYOSHI = nullptr;
    QCheckBox *CB_DTL_NOT_KAIPAGE_FLG = nullptr;  // estimate, invoice
    QPushButton *B_MIDASHI = nullptr;             // estimate, invoice
    QCheckBox *CB_TANKA = nullptr;
    QCheckBox *CB_NET = nullptr;                  // estimate only
    QCheckBox *CB_FUNC = nullptr;
    QCheckBox *CB_H_FUKURIHI_DTL_FLG = nullptr;   // estimate, invoice
    QCheckBox *CB_KEI = nullptr;
    QPushButton *B_KEI = nullptr;
    QRadioButton *RB_HIDE_ALL = nullptr;   // estimate, invoice
    QRadioButton *RB_HIDE_NOT = nullptr;   // estimate, invoice
    QRadioButton *RB_HIDE_ONLY = nullptr;  // estimate only
    QLineEdit *DBE_RECORD_SU1 = nullptr;
    QLineEdit *DBE_RECORD_SU2 = nullptr;
    QComboBox *DBCB_SU_FORMAT = nullptr;
    QComboBox *DBCB_SU_DECIMAL_FORMAT = nullptr;
    QComboBox *DBCB_TANKA_FORMAT = nullptr;
    QComboBox *DBCB_TANKA_DECIMAL_FORMAT = nullptr;
    QLineEdit *DBEdit1 = nullptr;
    QLineEdit *DBEdit2 = nullptr;
    QLineEdit *DBEdit3 = nullptr;

    QAction *A_LIST = nullptr;
    QAction *A_MAX_CODENO = nullptr;
    QAction *A_XLS_PATH = nullptr;
    QAction *A_EDIT1 = nullptr;  // "A_EDIT" in the invoice and order editors
    QAction *A_EDIT2 = nullptr;  // estimate only
    QAction *A_MIDASHI_STYLE = nullptr;
    QAction *A_KEI_STYLE = nullptr;

    // A new row counts as changed from the start.
    bool HasChanges() override;

    // ---- Operations ----
    void A_TO_CONTROLExecute();
    void A_TO_DBExecute();
    void A_EDIT_CONTROLExecute();
    void A_HIDE_OPTIONExecute();
    void A_INS_COPYExecute();
    void A_CB_READExecute();
    void A_LISTExecute();
    void A_MAX_CODENOExecute();
    // The template pick: XLS_PATH2 while its field has the focus (estimate),
    // XLS_PATH1 otherwise.
    void A_XLS_PATHExecute();
    // Opens XLS_PATH1 (1) or XLS_PATH2 (2) with the desktop's program.
    void A_EDITExecute(int which);
    void A_MIDASHI_STYLEExecute() { decoration(QStringLiteral("MIDASHI"), QStringLiteral("見出しの装飾")); }
    void A_KEI_STYLEExecute() { decoration(QStringLiteral("KEI"), QStringLiteral("計の装飾")); }

    // The preset codes of a number-format column, in their order.
    static QStringList NumberFormatPresets(const QString &field);
    // The folder the template dialog starts in without a current file.
    static QString TemplateFolder();
    static const QString TemplateFilter;
    // Opens a template book; by default the desktop's program.
    static inline std::function<bool(const QString &path)> OpenFile;
    // Runs the decoration dialog modally; by default exec(). Tests answer it.
    static inline std::function<void(TF_format_sub_midashi &)> RunDecoration;

protected:
    void DataSetOpened() override;
    void ControlsToRecord() override { A_TO_DBExecute(); }
    bool ExtraChecks() override;
    void showEvent(QShowEvent *event) override;

private:
    // The check boxes this kind offers with their columns, in writing order.
    std::vector<std::pair<QCheckBox *, QString>> marks() const;
    void decoration(const QString &prefix, const QString &caption);
    void applyEnabling();
    bool focusField(QWidget *field, const QString &message);

    FormatEditorKind kind_;
    bool cbRead_ = false;
};

class TF_format_sub_m : public TF_format_sub {
    Q_OBJECT
public:
    explicit TF_format_sub_m(QWidget *owner) : TF_format_sub(FormatEditorKind::Estimate, owner) {}
};
class TF_format_sub_s : public TF_format_sub {
    Q_OBJECT
public:
    explicit TF_format_sub_s(QWidget *owner) : TF_format_sub(FormatEditorKind::Invoice, owner) {}
};
class TF_format_sub_t : public TF_format_sub {
    Q_OBJECT
public:
    explicit TF_format_sub_t(QWidget *owner) : TF_format_sub(FormatEditorKind::Order, owner) {}
};

extern TF_format_sub_m *F_format_sub_m;
extern TF_format_sub_s *F_format_sub_s;
extern TF_format_sub_t *F_format_sub_t;

// How an opener wants a format editor.
struct FormatEditRequest {
    enum Mode { New, Copy, Edit } mode = New;
    QString kind;      // FORMAT_KUBUN: of the new format, or of the row copied or edited
    QString formatId;  // Edit: the row
    QString oldCd;     // Edit: its code
    ds::ClientDataSet *copyFrom = nullptr;  // Copy: the source is its current row
    QString xlsPath1;  // Copy: the template paths the copy gets
    QString xlsPath2;
};

// Opens the editor of the request's kind modally ("すでに登録画面が開かれて
// います。" while that editor is open; nothing for another kind). The saved
// format's FORMAT_ID when it was saved.
std::optional<QString> RunFormatEditor(QWidget *owner, const FormatEditRequest &request);

// The editor of a stored format's kind in edit mode (the documents'
// template checks); when it saved, the lookup formats are read again. True
// when the format was saved.
bool EditFormatById(QWidget *owner, const QString &formatId);

}  // namespace masters
