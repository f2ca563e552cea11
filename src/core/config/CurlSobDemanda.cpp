// libcurl, which sends the e-mail, opened at the first call of one of the functions this
// program calls (core/config/BibliotecaSobDemanda.h): a run that sends none never loads it.
// Without the type checks of the header's macros: they would stand in for the very functions
// defined here.
#define CURL_DISABLE_TYPECHECK
#include "core/config/BibliotecaSobDemanda.h"

#include <curl/curl.h>
#include <cstdarg>

void curl_easy_cleanup(CURL *curl)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_easy_cleanup);
    real(curl);
}

CURL *curl_easy_init()
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_easy_init);
    return real();
}

CURLcode curl_easy_perform(CURL *curl)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_easy_perform);
    return real(curl);
}

const char *curl_easy_strerror(CURLcode code)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_easy_strerror);
    return real(code);
}

CURLcode curl_global_init(long flags)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_global_init);
    return real(flags);
}

struct curl_slist *curl_slist_append(struct curl_slist *list, const char *data)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_slist_append);
    return real(list, data);
}

void curl_slist_free_all(struct curl_slist *list)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_slist_free_all);
    real(list);
}

// An option's one value is of the type its number's range says (curl.h: CURLOPTTYPE_*): a
// long, an object, string or function pointer, a curl_off_t, or a blob's address.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_easy_setopt);
    va_list valor;
    va_start(valor, option);
    CURLcode resultado;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        resultado = real(curl, option, va_arg(valor, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        resultado = real(curl, option, va_arg(valor, curl_off_t));
    else
        resultado = real(curl, option, va_arg(valor, void *));
    va_end(valor);
    return resultado;
}

// Every piece of information is written through the one pointer given.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCURL, curl_easy_getinfo);
    va_list valor;
    va_start(valor, info);
    const CURLcode resultado = real(curl, info, va_arg(valor, void *));
    va_end(valor);
    return resultado;
}
