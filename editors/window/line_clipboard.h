#pragma once
// The clipboard and row-copy commands of a line editor window, for every
// kind of document with a line tree: "クリップボードへ行をコピー" and
// "クリップボードから貼り付け" (the system clipboard, Unicode text), "複写"
// (F8) and the copy from the line above on Enter, the copy from lines
// further up on the Up and Down keys while a cell is being edited, "行の
// クリア" and, where the kind leaves it here, "行の追加". The document does
// the work (editors/document/clipboard_rows.h); this class reads the
// window's selection, focus and settings and refreshes the tree and grids.

#include "editors/document/clipboard_rows.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace grid {
class TMultiTitleJvDBGrid;
}

namespace window {

class TLineEditorWindow;
class TLineGrids;

// What the commands ask of the document: the clipboard calls of its kind.
class IClipboardDocument {
public:
    virtual ~IClipboardDocument() = default;
    virtual bool LockCheck(bool message) = 0;
    virtual tree::NodeId Focused() const = 0;
    virtual QString CopyRowsText(const std::vector<tree::NodeId> &selected, const QStringList &rightColumns) = 0;
    virtual bool PasteRows(const QString &text, const QList<cliprows::Column> &columns, int startColumn) = 0;
    virtual bool CopyFromAbove(const QString &field) = 0;
    virtual int CopyFromLinesAbove(const QString &field, int &copyLine) = 0;
    virtual bool ClearLines(const std::vector<tree::NodeId> &selected, bool ask) = 0;
};

template <class D>
class ClipboardDocumentOf : public IClipboardDocument {
public:
    explicit ClipboardDocumentOf(D &d) : d_(d) {}
    bool LockCheck(bool message) override { return d_.LockCheck(message); }
    tree::NodeId Focused() const override { return d_.LineTree().FocusedNode; }
    QString CopyRowsText(const std::vector<tree::NodeId> &selected, const QStringList &rightColumns) override
    {
        return cliprows::CopyRowsText(d_, selected, rightColumns);
    }
    bool PasteRows(const QString &text, const QList<cliprows::Column> &columns, int startColumn) override
    {
        return cliprows::PasteRows(d_, text, columns, startColumn);
    }
    bool CopyFromAbove(const QString &field) override { return cliprows::CopyFromAbove(d_, field); }
    int CopyFromLinesAbove(const QString &field, int &copyLine) override
    {
        return cliprows::CopyFromLinesAbove(d_, field, copyLine);
    }
    bool ClearLines(const std::vector<tree::NodeId> &selected, bool ask) override
    {
        return cliprows::ClearLines(d_, selected, ask);
    }

private:
    D &d_;
};

// What differs between the kinds' windows.
struct ClipboardProfile {
    // The line grids at work (made after the window's constructor).
    std::function<TLineGrids *()> grids;
    // "行の追加" of the kind; empty: the kind connects A_APPEND itself.
    std::function<bool()> appendLine;
};

class TLineClipboard : public QObject {
    Q_OBJECT
public:
    // Made by the window after its grids and actions (CommandAction):
    // connects the actions and watches the grids' keys ahead of the grid
    // handling.
    TLineClipboard(TLineEditorWindow &w, std::unique_ptr<IClipboardDocument> d, ClipboardProfile profile);
    ~TLineClipboard() override;

    void A_CLIPBRD_COPYExecute();
    void A_CLIPBRD_PASTEExecute();
    void A_COPYExecute();
    void A_COPY_SUBExecute();
    // The Up (+1) and Down (-1) copy while a cell is being edited.
    void COPY_SUB(int step);
    void A_CLEARExecute();
    void A_APPENDExecute();
    // APPEND_SUB: also what Tab and Enter on the last line run.
    bool APPEND_SUB();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<tree::NodeId> selectedNodes() const;
    grid::TMultiTitleJvDBGrid *focusedGrid() const;
    bool editableColumn(grid::TMultiTitleJvDBGrid *g) const;
    void showCopied(grid::TMultiTitleJvDBGrid *g);
    void treeChanged();

    TLineEditorWindow &w_;
    std::unique_ptr<IClipboardDocument> d_;
    ClipboardProfile profile_;
};

}  // namespace window
