/*
 * Line edit whose key handlers are empty, so keystrokes never edit it.
 */
#include "mylineedit.h"

MyLineEdit::MyLineEdit(QWidget *parent) : QLineEdit(parent) {}

MyLineEdit::~MyLineEdit() = default;

void MyLineEdit::keyPressEvent(QKeyEvent *) {}

void MyLineEdit::keyReleaseEvent(QKeyEvent *) {}
