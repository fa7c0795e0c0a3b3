#pragma once
// The small dialogs of the report-format window: the kind of a new format
// (TF_format_select), the folder the templates of the listed formats are
// repointed to (TF_format_path) and the names under which a copied format's
// template books are copied (TF_format_filename). Beside them the path
// helpers they share with the window: stored paths may come from Windows
// workstations, so a file name is what follows the last "\" or "/", and new
// paths are joined with "/".

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace masters {

// The file name of a stored template path (after the last "\" or "/").
QString TemplateFileName(const QString &path);
// The folder of a stored template path, without a trailing separator;
// empty when the path names no folder.
QString TemplateFolderOf(const QString &path);
// `folder` + "/" + `fileName`, the folder's trailing separators dropped.
QString JoinTemplatePath(const QString &folder, const QString &fileName);
// A typed file name without the characters a file name cannot hold
// (\ * ? ; : / " < > |).
QString CleanTemplateName(const QString &name);

inline const QString kFolderNotFoundText = QStringLiteral("フォルダが参照できません。");
inline const QString kFileNameRequiredText = QStringLiteral("ファイル名を入力してください。");
inline const QString kNoSourceTemplateText =
    QStringLiteral("コピー元のテンプレートファイルが設定されていないため、コピーできません。");
inline const QString kCopySuffix = QStringLiteral(" - コピー");

// "書式の選択": four buttons; FORMAT_KUBUN is the kind chosen, empty when
// the dialog was closed otherwise.
class TF_format_select : public QDialog {
    Q_OBJECT
public:
    explicit TF_format_select(QWidget *owner);

    QPushButton *BitBtn1 = nullptr;  // 見積書
    QPushButton *BitBtn3 = nullptr;  // 請求書
    QPushButton *BitBtn2 = nullptr;  // 注文書
    QPushButton *BitBtn4 = nullptr;  // 注文請書
    QString FORMAT_KUBUN;

protected:
    void showEvent(QShowEvent *event) override;
};

// "フォルダパスの一括変更": a folder typed or set to the installation's
// default; OK only for a folder that exists.
class TF_format_path : public QDialog {
    Q_OBJECT
public:
    explicit TF_format_path(QWidget *owner);

    QLineEdit *E_PATH = nullptr;
    QPushButton *B_DEFAULT = nullptr;  // "初期値(&I)"
    QPushButton *BB_OK = nullptr;
    QPushButton *BB_CANCEL = nullptr;
    QString NEW_PATH;
    bool OK_FLG = false;

    void OKExecute();
    void DefaultExecute();
    // The folder "初期値" proposes.
    static QString DefaultFolder();

protected:
    void showEvent(QShowEvent *event) override;
};

// "テンプレートファイルのコピー": the new names of the source's books, in the
// source's folders. An estimate format has two books, the others one.
class TF_format_filename : public QDialog {
    Q_OBJECT
public:
    // The source format's kind and its two template paths.
    TF_format_filename(const QString &kind, const QString &xlsPath1, const QString &xlsPath2, QWidget *owner);

    QLineEdit *E_OLD = nullptr;
    QLineEdit *E_OLD_B = nullptr;
    QLineEdit *E_NEW = nullptr;
    QLineEdit *E_NEW_B = nullptr;
    QWidget *P_B = nullptr;  // the column "消費税別途" (estimates only)
    QPushButton *BB_OK = nullptr;
    QPushButton *BB_CANCEL = nullptr;

    QString NEW_PATH1;
    QString NEW_PATH2;
    bool OK_FLG = false;
    bool ON_CHANGE_FLG = false;

    bool IsEstimate() const { return estimate_; }
    void OKExecute();

private:
    void filter(QLineEdit *edit);
    // The path for `name` in the folder of `source`; false (after the
    // message) when the name is empty, the source names no folder or the
    // user does not want the existing file used.
    bool target(const QString &source, QLineEdit *edit, QString &path);

    bool estimate_ = false;
    QString path1_, path2_;
};

}  // namespace masters
