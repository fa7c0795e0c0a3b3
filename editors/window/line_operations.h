#pragma once
// What the shared line commands of an editor window ask of a document with
// a line tree: the line operations, the row buffer, the line settings, the
// numbering and the recalculation, each a plain call of the document. A
// document class does not derive from this: a LineOperationsOf<D> forwards
// to any document with the line document's calls (doc::TLineDocument).

#include "editors/document/line_document.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;

namespace ds {
class ClientDataSet;
}

namespace window {

class ILineOperations {
public:
    virtual ~ILineOperations() = default;

    virtual bool IsOpen() const = 0;
    virtual bool LockCheck(bool message) = 0;
    virtual void PostAll() = 0;
    virtual ds::ClientDataSet &Header() const = 0;
    virtual ds::ClientDataSet &Lines() const = 0;

    // ---- The focused line ----
    virtual tree::NodeId Focused() const = 0;
    virtual const tree::NodeStore &Tree() const = 0;
    virtual bool IsValid(tree::NodeId n) const = 0;
    virtual bool HasChildren(tree::NodeId n) const = 0;
    virtual int Level(tree::NodeId n) const = 0;
    // "小計", "合計", "諸経費" or empty.
    virtual QString Kubun(tree::NodeId n) const = 0;
    // An expense line (a rate is set).
    virtual bool IsExpense(tree::NodeId n) const = 0;
    virtual QString KomokuName(tree::NodeId n) const = 0;
    virtual bool DataSetLocate(tree::NodeId n) = 0;

    // ---- Line operations ----
    virtual bool A_INSERT() = 0;
    virtual bool A_INS_MEISAI() = 0;
    virtual bool A_DELETE(const QList<tree::NodeId> &selected, bool ask) = 0;
    virtual bool A_MOVE_UP() = 0;
    virtual bool A_MOVE_DOWN() = 0;
    virtual bool A_SYOKEI() = 0;
    virtual bool A_GOKEI() = 0;
    virtual bool A_SYOKEIHI(const doc::KeihiValues &v) = 0;
    virtual bool ReadKeihi(doc::KeihiValues &v) const = 0;
    virtual bool A_SYOKEIHI_LOAD(const doc::KeihiValues &v) = 0;
    virtual bool FirstChildAllowed() const = 0;
    virtual bool CreateFirstChild(const doc::TenkiSettings &s) = 0;
    virtual QString FirstChildQuestionText(const QString &komokuName) const = 0;

    // ---- Row buffer ----
    virtual bool A_REC_COPY(const QList<tree::NodeId> &selected) = 0;
    virtual bool A_REC_CUT(const QList<tree::NodeId> &selected) = 0;
    virtual bool A_REC_PASTE() = 0;
    virtual bool A_REC_COPY_INSERT() = 0;

    // ---- Settings, numbering, recalculation ----
    virtual bool SetRounding(const QString &tankaKubun, const QString &keiHasu, const QString &taxHasu) = 0;
    virtual bool A_HIKAZEI_EDIT(bool hikazei) = 0;
    virtual std::optional<doc::TenkiSettings> ReadTenki() = 0;
    virtual bool A_TENKI_KUBUN_EDIT(const doc::TenkiSettings &s) = 0;
    virtual bool A_KOMOKU_NO(const std::function<QString(int)> &numberText, doc::NumberSkip skip) = 0;
    virtual std::optional<bool> A_NO_CHECK() const = 0;
    // "再集計": true when a stored total changed.
    virtual bool A_ALL_RECALC() = 0;
    virtual void A_KINGAKU_RECALC() = 0;
};

template <class D>
class LineOperationsOf : public ILineOperations {
public:
    explicit LineOperationsOf(D &d) : d_(d) {}

    bool IsOpen() const override { return d_.IsOpen(); }
    bool LockCheck(bool message) override { return d_.LockCheck(message); }
    void PostAll() override { d_.PostAll(); }
    ds::ClientDataSet &Header() const override { return d_.Header(); }
    ds::ClientDataSet &Lines() const override { return d_.Lines(); }

    tree::NodeId Focused() const override { return d_.LineTree().FocusedNode; }
    const tree::NodeStore &Tree() const override { return d_.LineTree(); }
    bool IsValid(tree::NodeId n) const override { return n != tree::NoNode && d_.LineTree().IsValid(n); }
    bool HasChildren(tree::NodeId n) const override { return d_.LineTree().HasChildren(n); }
    int Level(tree::NodeId n) const override { return d_.LineTree().Level(n); }
    QString Kubun(tree::NodeId n) const override { return d_.LineTree().Data(n).R_KUBUN_FLG; }
    bool IsExpense(tree::NodeId n) const override { return !d_.LineTree().Data(n).R_KEIHI_RITSU.isZero(); }
    QString KomokuName(tree::NodeId n) const override { return D::GetKomokuName(d_.LineTree().Data(n)); }
    bool DataSetLocate(tree::NodeId n) override { return d_.DataSetLocate(n); }

    bool A_INSERT() override { return d_.A_INSERT(); }
    bool A_INS_MEISAI() override { return d_.A_INS_MEISAI(); }
    bool A_DELETE(const QList<tree::NodeId> &selected, bool ask) override { return d_.A_DELETE(selected, ask); }
    bool A_MOVE_UP() override { return d_.A_MOVE_UP(); }
    bool A_MOVE_DOWN() override { return d_.A_MOVE_DOWN(); }
    bool A_SYOKEI() override { return d_.A_SYOKEI(); }
    bool A_GOKEI() override { return d_.A_GOKEI(); }
    bool A_SYOKEIHI(const doc::KeihiValues &v) override { return d_.A_SYOKEIHI(v); }
    bool ReadKeihi(doc::KeihiValues &v) const override { return d_.ReadKeihi(v); }
    bool A_SYOKEIHI_LOAD(const doc::KeihiValues &v) override { return d_.A_SYOKEIHI_LOAD(v); }
    bool FirstChildAllowed() const override { return d_.FirstChildAllowed(); }
    bool CreateFirstChild(const doc::TenkiSettings &s) override { return d_.CreateFirstChild(s); }
    QString FirstChildQuestionText(const QString &komokuName) const override
    {
        return D::FirstChildQuestionText(komokuName);
    }

    bool A_REC_COPY(const QList<tree::NodeId> &selected) override { return d_.A_REC_COPY(selected); }
    bool A_REC_CUT(const QList<tree::NodeId> &selected) override { return d_.A_REC_CUT(selected); }
    bool A_REC_PASTE() override { return d_.A_REC_PASTE(); }
    bool A_REC_COPY_INSERT() override { return d_.A_REC_COPY_INSERT(); }

    bool SetRounding(const QString &tankaKubun, const QString &keiHasu, const QString &taxHasu) override
    {
        return d_.SetRounding(tankaKubun, keiHasu, taxHasu);
    }
    bool A_HIKAZEI_EDIT(bool hikazei) override { return d_.A_HIKAZEI_EDIT(hikazei); }
    std::optional<doc::TenkiSettings> ReadTenki() override { return d_.ReadTenki(); }
    bool A_TENKI_KUBUN_EDIT(const doc::TenkiSettings &s) override { return d_.A_TENKI_KUBUN_EDIT(s); }
    bool A_KOMOKU_NO(const std::function<QString(int)> &numberText, doc::NumberSkip skip) override
    {
        return d_.A_KOMOKU_NO(numberText, skip);
    }
    std::optional<bool> A_NO_CHECK() const override { return d_.A_NO_CHECK(); }
    bool A_ALL_RECALC() override { return d_.A_ALL_RECALC(); }
    void A_KINGAKU_RECALC() override { d_.A_KINGAKU_RECALC(); }

private:
    D &d_;
};

}  // namespace window
