#pragma once
// Every input of a form is named by its caption (the label's buddy), so
// that a screen reader tells one field from another: each input that takes
// the focus has a name, and each of `byName` (caption, object) names that
// object first.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace testsupport {

inline void ExpectNamedInputs(QWidget &form, const std::vector<std::pair<const char *, const char *>> &byName)
{
    for (QWidget *in : form.findChildren<QWidget *>()) {
        const bool input =
            qobject_cast<QLineEdit *>(in) || qobject_cast<QPlainTextEdit *>(in) || qobject_cast<QComboBox *>(in);
        if (input && in->focusPolicy() != Qt::NoFocus && !qobject_cast<QComboBox *>(in->parentWidget()))
            EXPECT_FALSE(in->accessibleName().isEmpty()) << in->objectName().toStdString();
    }
    for (const auto &[name, object] : byName) {
        QWidget *found = nullptr;
        for (QWidget *in : form.findChildren<QWidget *>())
            if (in->accessibleName() == QString::fromUtf8(name) && in->focusPolicy() != Qt::NoFocus)
                found = found ? found : in;
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->objectName(), QLatin1String(object)) << name;
    }
}

}  // namespace testsupport
