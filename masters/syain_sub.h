#pragma once
// The employee editor (TF_syain_sub, "社員登録"): adds or edits one row of
// T_SYAIN. Beyond the record dialog it proposes the next code, searches an
// address by postal code, takes the birth date typed or from the calendar,
// marks employees who have left, keeps the path of a seal image file and
// shows that image, and refuses a code another employee has.

#include "masters/party_master.h"

#include <QImage>

class QCheckBox;
class QPlainTextEdit;

namespace ds {
class ClientDataSet;
class FieldBinding;
}  // namespace ds

namespace ui {
class ButtonEdit;
}

namespace masters {

inline const QString kSyainImageCaption = QStringLiteral("印鑑画像");
inline const QString kSyainLeftMark = QStringLiteral("退職");

// The seal image of `path` as the panel shows it: nothing for a missing or
// unreadable file (and for the metafiles, which have no reader); scaled
// down proportionally to fit `box`; the transparent parts kept only for a
// name ending in ".png", ".PNG" or ".Png", else drawn on white.
QImage SealImage(const QString &path, const QSize &box);

class TF_syain_sub : public TPartyDialog {
    Q_OBJECT
public:
    explicit TF_syain_sub(QWidget *owner);
    ~TF_syain_sub() override;

    QString &OPEN_SYAIN_ID = OPEN_KEY;

    ui::ButtonEdit *&DBE_SYAIN_CD = CodeEdit;
    QCheckBox *CB_TAISYOKU = nullptr;
    QLineEdit *&DBE_SYAIN_NAME = NameEdit;
    ui::ButtonEdit *DBE_IMAGE1 = nullptr;
    ui::ButtonEdit *DBE_BIRTH = nullptr;
    // The framed seal panel: the image, or its caption while none is shown.
    QLabel *P_IMAGE1 = nullptr;

    QAction *A_LIST = nullptr;
    QAction *A_BIRTH = nullptr;
    QAction *A_IMAGE_OPEN = nullptr;

    void A_LISTExecute();
    void A_BIRTHExecute();
    void A_IMAGE_OPENExecute();
    void A_IMAGE_LOADExecute();

    // The folder the image dialog starts in when no image file is named.
    static QString ImageFolder();
    static const QString ImageFilter;

protected:
    bool ExtraChecks() override;
    void DataSetOpened() override;
    void BeforePost(ds::ClientDataSet &d) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ds::FieldBinding *birth_ = nullptr;
    bool birthRefused_ = false;  // the last typed birth date was no date
};

extern TF_syain_sub *F_syain_sub;

// The openers' call: refuses while an editor is open, else edits `id`
// (empty: a new employee) with `oldCode`; the saved SYAIN_ID and SYAIN_CD.
std::optional<SavedRow> RunEmployeeEditor(QWidget *owner, const QString &id, const QString &oldCode);

}  // namespace masters
