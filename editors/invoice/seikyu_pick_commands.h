#pragma once
// The pickers of the invoice editor: F4 ("マスタリスト・電卓") opens the list
// of the focused cover field or grid cell, the buttons of the cover fields
// and of the grid cells open theirs. Each list is asked through the pick
// lists of the program (IPickLists) with what the invoice gives it (the
// text typed so far in an open cell, the line's item name, the parent's
// item name); the chosen value is written into the line or the header, a
// cancelled list writes nothing. A locked invoice gets its lock message
// instead.

#include <QObject>
#include <QString>

class TF_seikyu_sub;
namespace window {
struct LinePick;
}

class TSeikyuPickCommands : public QObject {
    Q_OBJECT
public:
    explicit TSeikyuPickCommands(TF_seikyu_sub &w);

    void A_LISTExecute();
    void A_KOMOKU_LISTExecute();
    void A_SHIYO_LISTExecute();
    void A_TANI_LISTExecute();
    void A_TEKIYO_LISTExecute();
    void A_MIDASHI_KOMOKU_LISTExecute();
    void A_KOJI_LISTExecute();
    void A_SYAIN_LISTExecute();
    void A_JYOKYO_FLG_LISTExecute();
    void A_FORMAT_LISTExecute();

private:
    void pickLine(const window::LinePick &p);
    void pickHeader(int kind, const char *field, const QString &fieldName, bool tab);
    void trigger(const QString &action);

    TF_seikyu_sub &w_;
};
