/*
 * Works out which line editor commands are enabled by running a context through tables of rows.
 * LineEditorRules builds the shared table once; its rows hold small functions that answer true,
 * false or nothing. DecideActions picks one function per row by page and focus and puts the answer
 * into a map, where a later row replaces an earlier one. It touches no widget, so the caller has
 * to apply the decision it returns.
 */
#include "editors/window/action_rules.h"

namespace window {

const QString CopyInsertCaptionText = QStringLiteral("コピーした行の挿入");
const QString CutInsertCaptionText = QStringLiteral("切り取った行の挿入");

ActionState On()
{
    return [](const ActionContext &) { return std::optional<bool>(true); };
}

ActionState Off()
{
    return [](const ActionContext &) { return std::optional<bool>(false); };
}

ActionState Keep()
{
    return [](const ActionContext &) { return std::optional<bool>(); };
}

namespace {

const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");

// Turns a test into a state with a definite yes or no. The test is a plain function pointer, so it
// can capture nothing and sees only the context.
ActionState when(bool (*test)(const ActionContext &))
{
    return [test](const ActionContext &c) { return std::optional<bool>(test(c)); };
}

// Adds one row per name, all with the same states. Leaving out `line` stores an empty function,
// which DecideActions replaces by the state without a line.
void rows(ActionRules &t, std::initializer_list<const char *> names, const ActionState &cover,
          const ActionState &without, const ActionState &line = {})
{
    for (const char *n : names)
        t.push_back({QString::fromLatin1(n), cover, without, line});
}

}  // namespace

const ActionRules &LineEditorRules()
{
    static const ActionRules table = [] {
        ActionRules t;
        const ActionState treeShown = when([](const ActionContext &c) { return c.treeShown; });
        rows(t, {"A_FULLEXPAND", "A_FULLCOLLAPSE"}, treeShown, treeShown);
        // The cover offers only the way into the lines.
        rows(t, {"A_UCHIWAKE"}, On(), Off());
        rows(t, {"A_VST_DOWN"}, On(), On());
        rows(t,
             {"A_HYOSHI", "A_VST_UP", "A_INSERT", "A_APPEND", "A_DELETE", "A_KEI_POPUP", "A_SYOKEI", "A_GOKEI",
              "A_SYOKEIHI", "A_IKKATSU", "A_UNDO", "A_MITSUMORI_READ"},
             Off(), On());
        rows(t, {"A_CLEAR"}, Off(), Off(), On());
        // A closing line offers the picker only for its remark in the right grid.
        rows(t, {"A_LIST"}, Keep(), Off(), when([](const ActionContext &c) {
                 return c.kubun.isEmpty() ||
                        ((c.kubun == kSyokei || c.kubun == kGokei) && c.grid2Active &&
                         c.grid2Field == QLatin1String("TEKIYO"));
             }));
        const ActionState ordinary = when([](const ActionContext &c) { return c.kubun.isEmpty(); });
        rows(t, {"A_COPY", "A_BUZAI_LIST"}, Off(), Keep(), ordinary);
        rows(t, {"A_BUZAI_APPEND"}, Off(), Off(), ordinary);
        // A subtotal line may be cut, copied and moved; the test refuses the total line alone.
        rows(t, {"A_REC_CUT", "A_REC_COPY", "A_MOVE_UP", "A_MOVE_DOWN"}, Off(), Off(),
             when([](const ActionContext &c) { return c.kubun != kGokei; }));
        // Needs exactly one copied row. With two in the buffer this goes off, while
        // A_REC_COPY_INSERT below stays on.
        rows(t, {"A_REC_PASTE"}, Off(), Off(), when([](const ActionContext &c) {
                 return !c.cutPending && c.copyCount == 1 && c.kubun.isEmpty() && !c.hasChildren;
             }));
        rows(t, {"A_REC_COPY_INSERT"}, Off(), Off(), when([](const ActionContext &c) { return c.copyCount > 0; }));
        rows(t, {"A_TENKI_KUBUN_EDIT"}, Off(), Off(), when([](const ActionContext &c) { return c.hasChildren; }));
        rows(t, {"A_SYOKEIHI_LOAD"}, Off(), Off(), when([](const ActionContext &c) { return c.expense; }));
        rows(t, {"A_EDIT"}, Off(), Off(), when([](const ActionContext &c) { return c.hasChildren || c.expense; }));
        rows(t, {"A_CALCULATOR", "A_SERCH"}, Off(), Keep(), On());
        rows(t, {"A_KOMOKU_NO"}, Off(), Off(), On());
        rows(t, {"A_UCHIWAKE_PRIOR", "A_UCHIWAKE_NEXT"}, Off(), Off(),
             when([](const ActionContext &c) { return c.belowTop; }));
        rows(t, {"A_CLIPBRD_COPY", "A_CLIPBRD_PASTE"}, Off(), Keep(),
             when([](const ActionContext &c) { return c.focusInLines; }));
        return t;
    }();
    return table;
}

ActionDecision DecideActions(const ActionContext &c, const std::vector<const ActionRules *> &tables)
{
    ActionDecision d;
    for (const ActionRules *table : tables) {
        if (!table)
            continue;
        for (const ActionRule &r : *table) {
            // The cover wins over a focused node. A_INSERT has no onLine state, so on a focused
            // line it falls back to withoutLine and gets On.
            const ActionState &state =
                c.coverShown ? r.onCover : (!c.hasFocusedNode || !r.onLine ? r.withoutLine : r.onLine);
            const std::optional<bool> on = state ? state(c) : std::nullopt;
            // If one table says On and a later one says Keep, the entry is taken out again and the
            // action is not named in the decision.
            if (on)
                d.enabled.insert(r.action, *on);
            else
                d.enabled.remove(r.action);  // a later row may leave it as it is
        }
    }
    // On the cover the caption stays empty and restoreEditKeys false, which tells the caller to
    // leave both alone.
    if (!c.coverShown) {
        d.restoreEditKeys = !c.gridEditing && c.editKeysOff;
        if (c.hasFocusedNode)
            d.copyInsertCaption = c.cutPending ? CutInsertCaptionText : CopyInsertCaptionText;
    }
    return d;
}

}  // namespace window
