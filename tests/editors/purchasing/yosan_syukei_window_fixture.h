#pragma once
// The supplier summary window over the budget view of the fixture's
// estimate, shown on the offscreen display, for the tests that drive it as
// a user does: the settings and the registry in a folder of the test's own,
// the budget view dated 2024/03/10 and the summary opened from it.

#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/yosan_syukei.h"

#include "app/settings/main_settings.h"
#include "platform/ui/edit_widgets.h"
#include "tests/editors/purchasing/yosan_syukei_fixture.h"
#include "tests/support/test_home.h"

#include <QTest>

#include <memory>

namespace syukeitest {

class SummaryWindowFixture : public SyukeiFixture {
protected:
    void SetUp() override
    {
        SyukeiFixture::SetUp();
        ASSERT_TRUE(home.Enter());
    }
    void TearDown() override
    {
        summary.reset();
        view.reset();
        home.Leave();
        SyukeiFixture::TearDown();
    }
    // Shows the budget view and the summary opened from it; call it once
    // the test's hooks and answerers are in place.
    void openWindows()
    {
        view = std::make_unique<TF_yosan_sub>(dm);
        view->OPEN_M_ID = kEst;
        view->E_DATE->setText(QStringLiteral("2024/03/10"));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        summary = std::make_unique<TF_yosan_syukei>(*view, dm, lookup);
        summary->OPEN_M_ID = kEst;
        summary->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(summary.get()));
    }

    TestHome home;
    std::unique_ptr<TF_yosan_sub> view;
    std::unique_ptr<TF_yosan_syukei> summary;
};

}  // namespace syukeitest
