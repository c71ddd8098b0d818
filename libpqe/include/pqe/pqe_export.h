/* What libpqe's shared library exports: it is built with hidden
 * visibility, and PQE_API marks the public declarations of pqe.hpp and
 * pqe.h. */
#ifndef PQE_EXPORT_H
#define PQE_EXPORT_H

#ifndef PQE_API
#if defined(__GNUC__) || defined(__clang__)
#define PQE_API __attribute__((visibility("default")))
#else
#define PQE_API
#endif
#endif

#endif
