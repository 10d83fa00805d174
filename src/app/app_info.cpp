#include "app/app_info.h"

#include <QPainter>
#include <QPixmap>

namespace tally {

QString ProgramName()
{
    return QStringLiteral("Tallyvane");
}

QString ProgramDescription()
{
    return QStringLiteral("Build invoices quickly and easily.\r\nVersion Tallyvane 2020.2.1 Beta");
}

// A reserved example domain: the project has no web site of its own yet.
QString WebSiteAddress()
{
    return QStringLiteral("www.tallyvane.example");
}

QString WebSiteUrl()
{
    return QStringLiteral("https://www.tallyvane.example/");
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 64.0, size / 64.0);
        painter.setPen(QPen(QColor(40, 70, 120), 3));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(12, 4, 40, 56), 4, 4);
        painter.setPen(QPen(QColor(120, 140, 170), 3));
        for (const int y : {16, 24, 32})
            painter.drawLine(QPointF(19, y), QPointF(45, y));
        painter.setPen(QPen(QColor(30, 130, 80), 4));
        painter.drawLine(QPointF(29, 46), QPointF(45, 46));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace tally
