#pragma once
// The estimate editor's line history ("履歴の検索", Ctrl+H): opens the history
// window on an ordinary line with the line's item name and specification as
// the first search words.

#include <QObject>

#include <functional>

class QDialog;
class TF_mitsumori_sub;

namespace mitsumori {

class TMitsumoriHistoryCommands : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriHistoryCommands(TF_mitsumori_sub &w);
    ~TMitsumoriHistoryCommands() override;

    void A_RIREKI_LISTExecute();

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

private:
    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
