#pragma once
// Headers nearly every test source parses, compiled once per test program. Qt comes in only
// where the program has Qt's headers. Not QtTest: its helpers are static functions, and an
// unoptimised build emits them, with references to QtTest, into programs that do not link it.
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
