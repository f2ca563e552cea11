#pragma once
// GridLayout: the columns of the data grids as each operator arranges them. In a grid the
// operator drags a column's title to move the column, drags the edge between two titles to
// widen it, and right-clicks the titles for the menu of the columns (pmColunas), whose ticks
// show and hide them. The form framework restores each grid's arrangement when its form is
// first shown and stores it when the form goes, per workstation, in the grid layouts file
// beside the local settings, in a section named after the form and the grid
// ("_grOcorrencias.grGrade"). A grid tagged 1 (the lookup's) is neither arranged nor stored.
//
// An arrangement is kept by field name, so it survives every reopening of the grid's dataset,
// and a field the dataset lacks today keeps its place for the day it comes back.

#include <QtCore/QList>
#include <QtCore/QString>

class QWidget;
class TDBGrid;
class TField;

namespace GridLayout {

// The grid layouts file: the folder of the local settings file + "dxGrids.ini"; empty while
// there is no local settings file (no default connection).
QString GetGridFileName();

// The grids of Form (not those of a form nested in it) whose Tag is not 1: each is made
// arrangeable and takes its stored arrangement, once. FormName is the form's settings section.
void RestoreGridLayouts(QWidget *Form, const QString &FormName);
// Writes the arrangement of each grid RestoreGridLayouts prepared.
void StoreGridLayouts(QWidget *Form, const QString &FormName);

// Keeps the field's column out of the grid, through every reopening, and out of the menu of
// the columns: the operator cannot show it. An empty name hides nothing more.
void HideFieldColumn(TDBGrid *Grid, const QString &FieldName);

// The fields of the grid's shown columns, in the order shown.
QList<TField *> ShownFields(const TDBGrid *Grid);

} // namespace GridLayout
