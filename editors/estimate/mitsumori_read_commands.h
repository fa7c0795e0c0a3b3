#pragma once
// The estimate editor's "見積書から内訳を読込み" (A_MITSUMORI_READ): the
// lines checked in TF_mitsumori_read are inserted before the focused line,
// each with its branch, as one undo step.

#include <QObject>

#include <functional>

class QDialog;
class TF_mitsumori_sub;

namespace mitsumori {

class TMitsumoriReadCommands : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriReadCommands(TF_mitsumori_sub &w);

    void A_MITSUMORI_READExecute();

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

private:
    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
