// The shared precompiled header of the libraries with windows: the one of
// the libraries without them and the Qt widgets they use most. QtTest stays
// out (it reads QT_WIDGETS_LIB).
#pragma once

#include <cmake/pch/qv_pch_core.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>
