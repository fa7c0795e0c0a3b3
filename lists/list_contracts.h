#pragma once
// What a document list window asks of the pieces beside it: its search
// conditions dialog and its folder tree. The list window builds one
// statement from the pieces these hand back; every value a user typed or
// picked travels as a bound parameter, never as statement text.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace lists {

// Statement text with the named parameters its placeholders use.
struct Clause {
    QString sql;  // "AND ..." of the WHERE part
    QVariantMap params;
    QString join;  // a join put after the FROM tables, before WHERE

    bool empty() const { return sql.isEmpty() && join.isEmpty(); }
};

// The clauses of the ticked search conditions of one list window.
struct ConditionClauses {
    // The inner join onto the ids of the documents with a line meeting every
    // ticked line condition; empty when no line condition is ticked.
    QString lineJoin;
    // "AND ..." header conditions in the window's fixed order.
    QString headerWhere;
    // The parameters of both.
    QVariantMap params;
    // Not empty when the conditions cannot be run (a date that is no date):
    // the message to show; the window then runs no query.
    QString error;
};

// The search conditions dialog of a list window. It lives as long as its
// list window.
class IListConditions {
public:
    virtual ~IListConditions() = default;
    // Shows the dialog modally; true when the user ran the search
    // (SQL_FLG).
    virtual bool ShowModal(QWidget *parent) = 0;
    // The clauses of the current state of the dialog.
    virtual ConditionClauses Clauses() const = 0;
    // The summary shown above the list (L_JOKEN).
    virtual QString Summary() const = 0;
    // "起動時に表示": the dialog opens before the first query.
    virtual bool ShowAtStart() const = 0;
};

// The folder tree at the left of a list window (estimates, invoices,
// projects).
class IFolderPane {
public:
    virtual ~IFolderPane() = default;
    virtual QWidget *Widget() = 0;
    // Builds (or rebuilds) the tree and focuses the remembered folder.
    virtual void Build() = 0;
    // Builds (or rebuilds) the tree focused on the folder `folderId`: the
    // first node (the root) when no folder has that id or it is empty. The
    // pick lists decide the folder themselves (remembered, root, or the
    // folder of the project they locate).
    virtual void BuildOn(const QString &folderId)
    {
        (void)folderId;
        Build();
    }
    // The clause of the focused folder, with or without its sub-folders;
    // empty for the root (everything).
    virtual Clause FolderClause() const = 0;
    virtual QString FocusedFolderId() const = 0;
    // Called after the focused folder changed (delayed) and after rows were
    // filed into another folder by a drop: the list runs its query again.
    std::function<void()> Changed;
    // The ids of the list rows being dragged (the window's selection).
    std::function<QStringList()> DraggedIds;
};

// The mime type of list rows dragged from a list grid onto a folder: the ids
// joined by commas.
inline const QString kDocumentIdsMime = QStringLiteral("application/x-qv-document-ids");

}  // namespace lists
