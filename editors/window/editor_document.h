#pragma once
// What an editor window asks of the document it shows. The frame
// (TEditorFrame) needs the calls of every document: open, save, undo,
// lock, change check, cancel, close. A window with a line tree
// (TLineEditorWindow) needs the tree, the lines and the level and page
// moves on top. A document class does not derive from these: an
// EditorDocumentOf<D> forwards to it, so any document with the usual calls
// (Open, Commit, A_SAVE, A_UNDO, LockCheck, ...) serves a window.

#include "platform/tree/node_store.h"

#include <QString>

#include <functional>
#include <utility>

namespace ds {
class ClientDataSet;
}

namespace window {

// Answers of the save-time question of a close.
enum class SaveAnswer { Yes, No, Cancel };

class IEditorDocument {
public:
    virtual ~IEditorDocument() = default;

    virtual bool Open() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    // Why the last call failed (shown to the user).
    virtual QString ErrorText() const = 0;
    virtual ds::ClientDataSet &Header() const = 0;

    // The row was reserved for this editor ("新規").
    virtual bool IsNew() const = 0;
    virtual void SetNew(bool isNew) = 0;
    // The document was stored at least once (or locked) since it opened.
    virtual bool Committed() const = 0;
    virtual bool Saving() const = 0;
    virtual bool Importing() const = 0;
    // Undo points are being written.
    virtual bool Recording() const = 0;
    virtual bool Changed() const = 0;
    virtual bool HasLoggedChanges() const = 0;
    virtual bool Locked() const = 0;
    virtual void PostAll() = 0;

    virtual bool Lock() = 0;
    virtual bool Unlock(const std::function<bool()> &askPassword) = 0;
    virtual bool Undo() = 0;
    // The editor's save; `refused` when the user declined a question.
    virtual bool Save(bool *refused) = 0;
    // Register: stamps and commits.
    virtual bool Commit() = 0;
    // The save-time question of a close (with a Cancel button).
    virtual SaveAnswer SaveTimeCheck() = 0;
    // Drops the edits; a new document's reserved row is deleted.
    virtual bool Cancel() = 0;
    virtual bool RestoreOpeningState() = 0;
    virtual bool WriteSnapshot(const QString &folder) = 0;
    // A new document's tax rate is not the current one.
    virtual bool TaxRateDiffers() const = 0;

    virtual QString SaveErrorText() const = 0;
    virtual QString DeleteErrorText() const = 0;
};

// What a level move did.
enum class LineNav { Nothing, Focused, ShowCover, NeedsChild };

class ILineDocument : public IEditorDocument {
public:
    virtual tree::NodeStore &Tree() = 0;
    // The text of a node in the tree view.
    virtual QString NodeText(tree::NodeId n) = 0;
    virtual ds::ClientDataSet &Lines() const = 0;
    virtual void MakeTree() = 0;
    virtual void FocusLine(tree::NodeId n) = 0;
    virtual std::pair<LineNav, tree::NodeId> LevelUp() = 0;
    virtual std::pair<LineNav, tree::NodeId> LevelDown() = 0;
    virtual tree::NodeId PriorPage() = 0;
    virtual tree::NodeId NextPage() = 0;
    // The line the opener asked for; NoNode when there is none.
    virtual bool HasLocate() const = 0;
    virtual tree::NodeId Locate() = 0;
    virtual void SetFullExpanded(bool expanded) = 0;
    // The breadcrumb of the page shown.
    virtual QString PageCaption() const = 0;
    // The level and row texts of the status bar.
    virtual std::pair<QString, QString> RecordCount() const = 0;
    // The page rows of the focused line's level.
    virtual void PageRowSet() = 0;
    virtual void ActionControl() = 0;
};

// Forwards the calls of the interfaces to a document class D. B is
// IEditorDocument or ILineDocument.
template <class D, class B = IEditorDocument>
class EditorDocumentOf : public B {
public:
    explicit EditorDocumentOf(D &d) : d_(d) {}
    D &Doc() const { return d_; }

    bool Open() override { return d_.Open(); }
    bool IsOpen() const override { return d_.IsOpen(); }
    void Close() override { d_.Close(); }
    QString ErrorText() const override { return d_.ErrorText; }
    ds::ClientDataSet &Header() const override { return d_.Header(); }
    bool IsNew() const override { return d_.IS_NEW; }
    void SetNew(bool isNew) override { d_.IS_NEW = isNew; }
    bool Committed() const override { return d_.COMMIT_FLG; }
    bool Saving() const override { return d_.ON_SAVE_FLG; }
    bool Importing() const override { return d_.ON_IMPORT_FLG; }
    bool Recording() const override { return d_.Recording(); }
    bool Changed() const override { return d_.DATA_CHANGE_CHECK(); }
    bool HasLoggedChanges() const override { return d_.HasLoggedChanges(); }
    bool Locked() const override { return d_.LockCheck(false); }
    void PostAll() override { d_.PostAll(); }
    bool Lock() override { return d_.A_LOCK(); }
    bool Unlock(const std::function<bool()> &askPassword) override { return d_.A_UNLOCK(askPassword); }
    bool Undo() override { return d_.A_UNDO(); }
    bool Save(bool *refused) override { return d_.A_SAVE(refused); }
    bool Commit() override { return d_.Commit(); }
    SaveAnswer SaveTimeCheck() override
    {
        // The documents answer with dialog results (Yes 6, No 7, Cancel 2).
        switch (static_cast<int>(d_.SAVE_TIME_CHECK(true))) {
        case 6:
            return SaveAnswer::Yes;
        case 7:
            return SaveAnswer::No;
        default:
            return SaveAnswer::Cancel;
        }
    }
    bool Cancel() override { return d_.CancelDocument(); }
    // A document without an opening snapshot has nothing to restore or write.
    bool RestoreOpeningState() override
    {
        if constexpr (requires { d_.RestoreOpeningState(); })
            return d_.RestoreOpeningState();
        else
            return false;
    }
    bool WriteSnapshot(const QString &folder) override
    {
        if constexpr (requires { d_.WriteSnapshot(folder); })
            return d_.WriteSnapshot(folder);
        else
            return true;
    }
    bool TaxRateDiffers() const override { return d_.TaxRateDiffers(); }
    QString SaveErrorText() const override { return D::SaveErrorText; }
    QString DeleteErrorText() const override { return D::DeleteErrorText; }

protected:
    D &d_;
};

// The line calls on top, for a document with a line tree.
template <class D>
class LineDocumentOf : public EditorDocumentOf<D, ILineDocument> {
    using Base = EditorDocumentOf<D, ILineDocument>;
    using Base::d_;

public:
    explicit LineDocumentOf(D &d) : Base(d) {}

    tree::NodeStore &Tree() override { return d_.VST(); }
    QString NodeText(tree::NodeId n) override { return D::GetKomokuName(d_.VST().Data(n)); }
    ds::ClientDataSet &Lines() const override { return d_.Lines(); }
    void MakeTree() override { d_.A_MAKE_VST(); }
    void FocusLine(tree::NodeId n) override { d_.FocusLine(n); }
    std::pair<LineNav, tree::NodeId> LevelUp() override { return nav(d_.A_VST_UP()); }
    std::pair<LineNav, tree::NodeId> LevelDown() override { return nav(d_.A_VST_DOWN()); }
    tree::NodeId PriorPage() override { return d_.A_UCHIWAKE_PRIOR(); }
    tree::NodeId NextPage() override { return d_.A_UCHIWAKE_NEXT(); }
    bool HasLocate() const override
    {
        if constexpr (requires { d_.LOCATE_M_SUB_ID; })
            return !d_.LOCATE_M_SUB_ID.isEmpty();
        else if constexpr (requires { d_.LOCATE_S_SUB_ID; })
            return !d_.LOCATE_S_SUB_ID.isEmpty();
        else
            return false;
    }
    tree::NodeId Locate() override
    {
        if constexpr (requires { d_.A_LOCATE(); })
            return d_.A_LOCATE();
        else
            return tree::NoNode;
    }
    void SetFullExpanded(bool expanded) override { d_.SetFullExpanded(expanded); }
    QString PageCaption() const override { return d_.L_KOMOKU_NAME; }
    std::pair<QString, QString> RecordCount() const override
    {
        const auto texts = d_.Record_Count();
        return {texts.level, texts.row};
    }
    void PageRowSet() override
    {
        if constexpr (requires { d_.M_KAI_P_ROW_SET(); })
            d_.M_KAI_P_ROW_SET();
        else
            d_.Module().S_KAI_P_ROW_SET();
    }
    void ActionControl() override { d_.A_ACTION_CONTROL(); }

private:
    template <class N>
    static std::pair<LineNav, tree::NodeId> nav(const N &r)
    {
        return {static_cast<LineNav>(static_cast<int>(r.what)), r.node};
    }
};

}  // namespace window
