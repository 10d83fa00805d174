#pragma once

#include "app/main_window.h"
#include "support/fake_printer.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/window_controls.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace tally::test {

// The real invoice window, with scripted prompts and a fake printer, for the tests that drive
// it as a user does. A test class takes it as a second base after QObject.
class WindowFixture
{
protected:
    enum class Home {
        Fresh, // an empty configuration folder where the terms were accepted
        Kept, // the folder as the last window left it
        FirstRun, // no configuration folder at all: the terms are asked for
    };

    // The prompts of the next window to start: answers it needs while it opens (the terms, a
    // message about a damaged file) go here before startWindow.
    ScriptedPrompts &nextPrompts()
    {
        if (!m_nextPrompts)
            m_nextPrompts = std::make_unique<ScriptedPrompts>();
        return *m_nextPrompts;
    }

    // Opens the window and waits for its first activation. settings, when given, become
    // Settings.json. A printer set up beforehand is kept. Fails the running test when the
    // window does not come up.
    void startWindow(Home home = Home::Fresh, const QByteArray &settings = QByteArray())
    {
        form.reset();
        prompts = m_nextPrompts ? std::move(m_nextPrompts) : std::make_unique<ScriptedPrompts>();
        if (!printer)
            printer = std::make_unique<FakePrinter>();
        form = std::make_unique<TMainForm>(*prompts, *printer);
        folder = form->configFolder();
        if (home != Home::Kept)
            QDir(folder).removeRecursively();
        if (home == Home::Fresh) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(WriteFileBytes(folder + "User.json", "{ \"User\" : { \"AgreesToTerms\" : true } }"));
        }
        if (!settings.isNull())
            QVERIFY(WriteFileBytes(folder + "Settings.json", settings));
        form->show();
        form->activateWindow();
        QTRY_VERIFY(!form->firstActivationPending());
        // A window whose terms were refused has closed itself again.
        if (form->isVisible())
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void startWindow(bool fresh, const QByteArray &settings = QByteArray())
    {
        startWindow(fresh ? Home::Fresh : Home::Kept, settings);
    }

    void closeWindow()
    {
        form.reset();
        printer.reset();
        prompts.reset();
    }

    template<typename T> T *control(const char *name) const { return FindControl<T>(form.get(), name); }

    // Runs work on the dialog that the next command opens, once it is up, while that command
    // waits for it.
    template<typename Dialog> static void onDialog(std::function<void(Dialog &)> work, int triesLeft = 500)
    {
        QTimer::singleShot(10, qApp, [work, triesLeft] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                if (triesLeft > 0)
                    onDialog<Dialog>(work, triesLeft - 1);
                else
                    QTest::qFail("the dialog did not open", __FILE__, __LINE__);
                return;
            }
            work(*dialog);
            // A failed check leaves the dialog waiting: let the command go on to the failure.
            if (QTest::currentTestFailed())
                dialog->close();
        });
    }

    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<FakePrinter> printer;
    std::unique_ptr<TMainForm> form;
    QString folder; // the window's configuration folder, with its final slash

private:
    std::unique_ptr<ScriptedPrompts> m_nextPrompts;
};

} // namespace tally::test
