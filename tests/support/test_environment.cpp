/*
 * Creates a temporary home with data, config and runtime folders and points the environment
 * variables at it; the folder is removed with the object, while the variables stay set.
 */
#include "support/test_environment.h"

#include <QDir>
#include <cstdlib>

namespace tally::test {

TestEnvironment::TestEnvironment()
{
    const QByteArray base = qgetenv("TV_TEST_TMP");
    // QTemporaryDir creates only the last folder of its path, so the base must exist first.
    if (!base.isEmpty())
        QDir().mkpath(QString::fromLocal8Bit(base));
    m_dir = std::make_unique<QTemporaryDir>(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/tallyvane-test-XXXXXX")
                                                           : QString::fromLocal8Bit(base) + "/home-XXXXXX");
    const QByteArray home = QFile::encodeName(m_dir->path());
    QDir(m_dir->path()).mkpath(QStringLiteral(".local/share"));
    QDir(m_dir->path()).mkpath(QStringLiteral(".config"));
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    QDir(m_dir->path()).mkpath(QStringLiteral("runtime"));
    // The XDG rules require a runtime folder that its owner alone can access.
    QFile::setPermissions(m_dir->path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home + "/runtime");
}

QString TestEnvironment::configFolder() const
{
    return m_dir->path() + QStringLiteral("/.local/share/Tallyvane/");
}

} // namespace tally::test
