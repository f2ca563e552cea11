// libxlsxwriter, which writes the spreadsheets, opened at the first call of one of the
// functions this program calls (core/config/BibliotecaSobDemanda.h): a run that exports none
// never loads it, nor the compression and hash libraries it brings.
#include "core/config/BibliotecaSobDemanda.h"

#include <xlsxwriter.h>

// The functions here carry the library's own names, so callers include xlsxwriter.h as usual and
// reach these definitions. Parameters must match the header exactly: a different list would define
// a C++ overload and leave the C function undefined.
void format_set_bold(lxw_format *format)
{
    // The macro supplies real, through which the call is passed on with the same arguments.
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, format_set_bold);
    real(format);
}

void format_set_num_format(lxw_format *format, const char *num_format)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, format_set_num_format);
    real(format, num_format);
}

// The text belongs to the library and must not be freed.
char *lxw_strerror(lxw_error error_num)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, lxw_strerror);
    return real(error_num);
}

// For a workbook abandoned without being written. workbook_close frees its workbook itself, so
// calling both would release it twice.
void lxw_workbook_free(lxw_workbook *workbook)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, lxw_workbook_free);
    real(workbook);
}

// The format belongs to the workbook and goes with it; no pointer to it may be used after the
// close.
lxw_format *workbook_add_format(lxw_workbook *workbook)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, workbook_add_format);
    return real(workbook);
}

lxw_worksheet *workbook_add_worksheet(lxw_workbook *workbook, const char *sheetname)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, workbook_add_worksheet);
    return real(workbook, sheetname);
}

// The file is written here, so an unwritable path shows up in this result and not when the
// workbook is created.
lxw_error workbook_close(lxw_workbook *workbook)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, workbook_close);
    return real(workbook);
}

lxw_workbook *workbook_new_opt(const char *filename, lxw_workbook_options *options)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, workbook_new_opt);
    return real(filename, options);
}

// Rows and columns count from 0 and both ends are included: a heading and 5 records in 3 columns
// are 0, 0, 5, 2.
lxw_error worksheet_autofilter(lxw_worksheet *worksheet, lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row, lxw_col_t last_col)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, worksheet_autofilter);
    return real(worksheet, first_row, first_col, last_row, last_col);
}

lxw_error worksheet_set_column(lxw_worksheet *worksheet, lxw_col_t first_col, lxw_col_t last_col, double width, lxw_format *format)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, worksheet_set_column);
    return real(worksheet, first_col, last_col, width, format);
}

lxw_error worksheet_write_boolean(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, int value, lxw_format *format)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, worksheet_write_boolean);
    return real(worksheet, row, col, value, format);
}

// The value travels as a double, so whole numbers beyond 2^53 may lose their last digits.
lxw_error worksheet_write_number(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, double number, lxw_format *format)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, worksheet_write_number);
    return real(worksheet, row, col, number, format);
}

// Expects UTF-8. A caller converting a QString must keep the byte array alive until the call
// returns.
lxw_error worksheet_write_string(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, const char *string, lxw_format *format)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBXLSXWRITER, worksheet_write_string);
    return real(worksheet, row, col, string, format);
}
