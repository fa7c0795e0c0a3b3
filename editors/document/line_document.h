#pragma once
// A document with a line tree over its lines: the tree built from the lines,
// the focused line, the page the grids show, level and page moves. The kind's
// traits name its node record, its line fields and its tree build; each kind
// instantiates the template once, in its own source (line_document_impl.h).

#include "editors/document/open_document.h"

#include "platform/tree/node_store.h"

#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace doc {

// What a level move did.
enum class Nav {
    Nothing,     // nothing moved
    Focused,     // `node` is now the focused line, its page shown
    ShowCover,   // no line or a top line: the window shows the cover view
    NeedsChild,  // `node` has no child line yet: the caller creates its first one
};
struct Navigation {
    Nav what = Nav::Nothing;
    tree::NodeId node = tree::NoNode;  // set for Focused and NeedsChild
};

// The two status-bar texts of the focused line ("階層レベル:  2", "行:  3 / 12").
struct RecordCountTexts {
    QString level;
    QString row;
};

// Traits: `Data` (the node record); `subId`, `parentLink` (line field names);
// `rSubId`, `rLink`, `rParentLink` (the record's members);
// `static void Build(tree::Tree<Data> &, ds::ClientDataSet &)`.
template <class Tr>
class TLineDocument : public TOpenDocument {
public:
    using Data = typename Tr::Data;
    using Tree = tree::Tree<Data>;
    using Node = tree::NodeId;

    TLineDocument(const DocumentKind &kind, TDM_db_m &m, TDM_db_lookup &lookup);
    ~TLineDocument() override;

    Tree &LineTree() { return tree_; }
    const Tree &LineTree() const { return tree_; }

    // Builds the tree from the lines and shows the top page, first node focused.
    void A_MAKE_VST();
    // Rebuilds the tree keeping expansions, focus, the shown page and the
    // current row.
    void A_RE_MAKE_VST();
    // Selects and focuses the node of a line; NoNode when none.
    Node LocateNode(const QString &subId);
    // The page filter of a node: "<parent link> = '<id>'" or "NODE_LEVEL = 0".
    QString PageFilter(Node node) const;
    // Shows the page of `node` (refilters, never reloads).
    bool ShowPage(Node node);
    // Moves the lines' current row to the node's row.
    bool DataSetLocate(Node node);
    // Focuses `node`, shows its page and moves to its row.
    void FocusLine(Node node);
    // The focused line follows the lines' current row (see TMitsumoriDocument).
    bool FollowCurrentRow();
    std::function<void()> OnFocusFollowed;
    std::function<void()> OnPageChanged;

    Navigation A_VST_UP();
    Navigation A_VST_DOWN();
    Node A_UCHIWAKE_PRIOR();
    Node A_UCHIWAKE_NEXT();
    RecordCountTexts Record_Count() const;
    void SetFullExpanded(bool expanded);

    // Breadcrumb of a line: its ancestors' names joined by " - ".
    QString KomokuLabelWrite(Node node) const;
    static QString GetKomokuName(const Data &d);
    // The breadcrumb of the page shown.
    QString L_KOMOKU_NAME;
    // The parent link of the page shown last.
    QString SV_P_LINK_ID;

protected:
    // Page-break rows of the shown level (the kind's routine).
    virtual void pageRowsChanged() = 0;
    // This document is the one the line rules reach.
    virtual bool isCurrent() const = 0;
    void afterUndo(const QString &lineId) override;
    void clearViews() override;
    void postLines();
    Node uchiwakeStep(bool forward);

    // The document moves the current row itself for as long as it lives.
    struct OwnMoves {
        explicit OwnMoves(int &n) : n_(n) { ++n_; }
        ~OwnMoves() { --n_; }
        OwnMoves(const OwnMoves &) = delete;
        OwnMoves &operator=(const OwnMoves &) = delete;
        int &n_;
    };

    Tree tree_;
    // The lines' change stamp the tree stands for; 0: none.
    uint64_t treeStamp_ = 0;
    int ownMoves_ = 0;
    bool inserting_ = false;
    QMetaObject::Connection rowWatch_;
};

}  // namespace doc
