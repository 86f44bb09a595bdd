#pragma once
// Qt's headers are most of the compile time of a Qt library's source: parsed once per library.
// A module's headers come in only where the library links that module (its folder is on the
// include path only then).
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#if __has_include(<QPainter>)
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#endif
#if __has_include(<QWidget>)
#include <QApplication>
#include <QWidget>
#endif
#if __has_include(<QDBusConnection>)
#include <QDBusConnection>
#include <QDBusMessage>
#endif
