// libcups, the local print service's client, opened at the first call of one of the
// functions this program calls (core/config/BibliotecaSobDemanda.h): a run that prints
// nothing through the print service never loads it.
#include "core/config/BibliotecaSobDemanda.h"

#include <cups/cups.h>

// Each function here has the name and signature cups.h declares, so ImpressaoLocal.cpp calls it as
// it would the library's own; the macro brings real into scope and the arguments go on unchanged.
int cupsAddOption(const char *name, const char *value, int num_options, cups_option_t **options)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsAddOption);
    // The result is the list's new length: callers must hand this count, not num_options, to
    // cupsPrintFile2 and cupsFreeOptions.
    return real(name, value, num_options, options);
}

ipp_status_t cupsCancelJob2(http_t *http, const char *name, int job_id, int purge)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsCancelJob2);
    return real(http, name, job_id, purge);
}

int cupsCreateJob(http_t *http, const char *name, const char *title, int num_options, cups_option_t *options)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsCreateJob);
    return real(http, name, title, num_options, options);
}

ipp_status_t cupsFinishDocument(http_t *http, const char *name)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsFinishDocument);
    return real(http, name);
}

void cupsFreeDests(int num_dests, cups_dest_t *dests)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsFreeDests);
    // Releases the array cupsGetDests2 allocated, so names and option values read from it must
    // have been copied before this call.
    real(num_dests, dests);
}

void cupsFreeOptions(int num_options, cups_option_t *options)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsFreeOptions);
    real(num_options, options);
}

int cupsGetDests2(http_t *http, cups_dest_t **dests)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsGetDests2);
    return real(http, dests);
}

cups_dest_t *cupsGetNamedDest(http_t *http, const char *name, const char *instance)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsGetNamedDest);
    return real(http, name, instance);
}

const char *cupsGetOption(const char *name, int num_options, cups_option_t *options)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsGetOption);
    // The result points into the options array, or is null when the option is absent; it dies with
    // that array.
    return real(name, num_options, options);
}

const char *cupsLastErrorString()
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsLastErrorString);
    // The text belongs to libcups and tells of the latest request, so read it before making
    // another one.
    return real();
}

int cupsPrintFile2(http_t *http, const char *name, const char *filename, const char *title, int num_options, cups_option_t *options)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsPrintFile2);
    return real(http, name, filename, title, num_options, options);
}

http_status_t cupsStartDocument(http_t *http, const char *name, int job_id, const char *docname, const char *format, int last_document)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsStartDocument);
    // Comes after cupsCreateJob, whose job number it takes; the bytes then go through
    // cupsWriteRequestData on the same connection until cupsFinishDocument.
    return real(http, name, job_id, docname, format, last_document);
}

http_status_t cupsWriteRequestData(http_t *http, const char *buffer, size_t length)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCUPS, cupsWriteRequestData);
    return real(http, buffer, length);
}
