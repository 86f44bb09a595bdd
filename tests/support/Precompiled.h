#pragma once
// Headers nearly every test source parses, compiled once per test program. Qt comes in only
// where the program has Qt's headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if __has_include(<QtCore/QObject>)
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTimer>
#endif
#if __has_include(<QtWidgets/QWidget>)
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#endif
#if __has_include(<QtTest/QTest>)
#include <QtTest/QTest>
#endif
