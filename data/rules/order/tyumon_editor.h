#pragma once
// What the order line rules need from the open order editor: two of its
// actions. The editor window implements ITyumonEditor and sets F_tyumon_sub
// while it is open; with no editor open the pointer is null.

class ITyumonEditor {
public:
    virtual ~ITyumonEditor() = default;

    // Enables the editor's actions for the current line.
    virtual void A_ACTION_CONTROL() = 0;
    // Records one undo point.
    virtual void A_SV_POINT() = 0;
};

// The open order editor, or null.
extern ITyumonEditor *F_tyumon_sub;
