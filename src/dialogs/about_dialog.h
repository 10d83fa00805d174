#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tally {

// The About window: the program name in large type, a description, a link to the maker's
// web site and "OK". It lays itself out around its texts every time it becomes active.
class TAboutDialog : public QDialog
{
    Q_OBJECT
public:
    TAboutDialog(const QString &name, const QString &description, const QString &address, const QString &url);

    // Sizes the window around its controls and centres each of them.
    void FormActivate();

    QLabel *NameLabel;
    QLabel *DescriptionLabel;
    QLabel *LinkLabel;
    QPushButton *OKBtn;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LinkLabelClick();

    QString m_url;
    bool m_shown = false;
};

} // namespace tally
