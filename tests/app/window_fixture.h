#pragma once

#include "app/main_window.h"
#include "support/fake_printer.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/window_controls.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTest>
#include <memory>

namespace tally::test {

// The real invoice window, with scripted prompts and a fake printer, for the tests that drive
// it as a user does. A test class takes it as a second base after QObject.
class WindowFixture
{
protected:
    // Opens the window. fresh empties the configuration folder and accepts the terms there;
    // settings, when given, become Settings.json. A printer set up beforehand is kept. Fails
    // the running test when the window does not come up.
    void startWindow(bool fresh = true, const QByteArray &settings = QByteArray())
    {
        form.reset();
        prompts = std::make_unique<ScriptedPrompts>();
        if (!printer)
            printer = std::make_unique<FakePrinter>();
        form = std::make_unique<TMainForm>(*prompts, *printer);
        folder = form->configFolder();
        if (fresh) {
            QDir(folder).removeRecursively();
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(WriteFileBytes(folder + "User.json", "{ \"User\" : { \"AgreesToTerms\" : true } }"));
        }
        if (!settings.isNull())
            QVERIFY(WriteFileBytes(folder + "Settings.json", settings));
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(!form->firstActivationPending());
    }

    void closeWindow()
    {
        form.reset();
        printer.reset();
        prompts.reset();
    }

    template<typename T> T *control(const char *name) const { return FindControl<T>(form.get(), name); }

    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<FakePrinter> printer;
    std::unique_ptr<TMainForm> form;
    QString folder; // the window's configuration folder, with its final slash
};

} // namespace tally::test
