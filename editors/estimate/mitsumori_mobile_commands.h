#pragma once
// The estimate editor's mobile estimate workbook: "エクスポート（Excel)"
// (A_EXCEL_EXPORT2) writes the estimate's top-level lines with its cover,
// welfare sheet and the materials master into a workbook, its columns
// hidden as the editor hides them, and opens it; "インポート（Excel)"
// (A_EXCEL_IMPORT2) reads such a workbook back over the open estimate.
// Both remember their folder under "ExcelImportPath".

#include <QObject>
#include <QString>

#include <functional>

class TF_mitsumori_sub;

namespace mitsumori {

class TMitsumoriMobileCommands : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriMobileCommands(TF_mitsumori_sub &w);

    // True when the workbook was written (and handed to the opener).
    bool A_EXCEL_EXPORT2Execute();
    // True when the workbook was read into the estimate.
    bool A_EXCEL_IMPORT2Execute();

    static const QString ImportQuestionText;
    // The file name the export proposes: "見積書_No<M_NO>.xlsx" when the
    // setting SAVE_FILE_NAME is "No", else "見積書_<KOJI_NAME>.xlsx".
    QString ProposedFileName() const;
    // Opens a written workbook (the desktop's program); tests replace it.
    static inline std::function<bool(const QString &)> OpenBook;

private:
    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
