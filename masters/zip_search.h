#pragma once
// The postal-code search (TF_zip, "住所検索"): finds rows of T_ZIP by any part
// of the code, the prefecture, the city and the town, and hands the chosen
// row back to the address form that opened it.

#include "app/grid/multi_title_grid.h"

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ds {
class ClientDataSet;
}

namespace masters {

inline const QString kZipNoConditionText = QStringLiteral("検索条件を指定してください");
inline const QString kZipNothingText = QStringLiteral("ありません");
// Said when the postal-code dictionary holds no code at all.
inline const QString kZipEmptyText = QStringLiteral(
    "郵便番号辞書にデータがありません。\r\n\r\n"
    "メイン画面の「保守・環境」－「郵便番号辞書更新」で郵便番号データの更新を行ってください。");

// The chosen row of the postal-code table.
struct ZipChoice {
    QString ZIPCODE;
    QString TODOUHUKEN;
    QString SIKUTYOUSON;
    QString TYOUIKI;
};

class TF_zip : public QDialog {
    Q_OBJECT
public:
    explicit TF_zip(QWidget *owner);
    ~TF_zip() override;

    bool SELECT_FLG = false;
    bool REPAINT_FLG = true;

    QLineEdit *E_ZIP = nullptr;
    QComboBox *CB_KEN = nullptr;
    QComboBox *CB_SITYOSON = nullptr;
    QLineEdit *E_AZA = nullptr;
    QPushButton *BB_SEARCH = nullptr;
    QPushButton *BB_CLEAR = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QLabel *SB_COUNT = nullptr;

    void ClearExecute();
    void SearchExecute();
    // Takes the current row (double click, Enter on the grid) and closes.
    void Choose();
    // The chosen row (valid with SELECT_FLG).
    std::optional<ZipChoice> Chosen() const;

    static ds::ClientDataSet *DataSet();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openSearch(const QString &sql, const QVariantMap &params);
    bool shown_ = false;
};

extern TF_zip *F_zip;

// True when the postal-code dictionary is known to hold no row (false when
// it cannot be read: the search then reports its own failure).
bool ZipDictionaryEmpty();

// The address forms' call: the search owned by `owner`, modal; the chosen
// row, or nothing. With an empty dictionary it says so, names where the
// dictionary is filled, and opens no search.
std::optional<ZipChoice> RunZipSearch(QWidget *owner);

// Writes the chosen row into an address record: YUBIN, and the chosen
// town's prefecture, city and town (not the first row of the same code).
void ApplyZipChoice(ds::ClientDataSet &record, const ZipChoice &choice);

}  // namespace masters
