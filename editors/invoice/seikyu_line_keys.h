#pragma once
// The invoice grids' cell buttons: which columns show the ellipsis button
// of their picker on the current line, as a table, and the command that
// sets them when a grid or one of its columns is entered.

#include <QObject>
#include <QString>

#include <optional>

class TF_seikyu_sub;

namespace seikyu {

// Whether the picker button of `field` shows on a line of kind `kubun`
// (KUBUN_FLG); nothing: the column keeps its button style.
std::optional<bool> EllipsisShown(const QString &field, const QString &kubun);

class TSeikyuButtonStyle : public QObject {
    Q_OBJECT
public:
    // Connects A_BUTTONSTYLE_CONTROL.
    explicit TSeikyuButtonStyle(TF_seikyu_sub &w);
    void A_BUTTONSTYLE_CONTROL();

private:
    TF_seikyu_sub &w_;
};

}  // namespace seikyu
