#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tally::test {

// Points HOME and the XDG folders at a fresh temporary folder, so no test ever touches
// the real user's files. Must run before the application object is created.
class TestEnvironment
{
public:
    TestEnvironment();
    QString home() const { return m_dir->path(); }
    // Where the program keeps its files under this home, ending with "/".
    QString configFolder() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace tally::test

// Like QTEST_MAIN, with the temporary home set up first.
#define TV_TEST_MAIN(TestObject)                                                                                       \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        tally::test::TestEnvironment environment;                                                                      \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
