// Preloaded into gamescope's Xwayland only (through wlroots' WLR_XWAYLAND, a
// wrapper that execs Xwayland with LD_PRELOAD), for the tests on a machine
// without a graphics card. There Xwayland draws into a few shared-memory
// wl_buffers that it reuses, and gamescope copies such a buffer's pixels only
// the first time it sees it: later frames in the same buffer never show. So
// each wl_surface.attach of a shared-memory buffer becomes an attach of a
// fresh wl_buffer on the same memory; its release is passed on to the
// original one, and it is destroyed a few attaches later.
//
// Xwayland's protocol calls are libwayland-client's inline stubs, all of
// which end in wl_proxy_marshal_flags: that one function is wrapped, and its
// arguments are read by the request's signature as libwayland reads them.
// Built by the stage against the host's libwayland-dev (1.21: the _flags
// calls came in 1.20), linked to the libwayland-client Xwayland has loaded.

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <pthread.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#define PRELOAD_EXPORT __attribute__((visibility("default")))

enum { kMaxArgs = 20, kKeptReleased = 4 };

// Memory of a shared-memory pool, as the client made it (its fd is Xwayland's
// to close, so a copy is kept).
typedef struct Pool {
    struct wl_proxy* proxy;
    struct wl_proxy* shm;
    int fd;
    int32_t size;
    struct Pool* next;
} Pool;

// A buffer of Xwayland's on shared memory, with a pool of our own on the same
// memory (made at its first attach) for the fresh buffers.
typedef struct Original {
    struct wl_proxy* proxy;
    struct wl_proxy* shm;
    struct wl_proxy* own_pool;
    int fd;
    int32_t size, offset, width, height, stride;
    uint32_t format;
    struct Original* next;
} Original;

typedef struct Fresh {
    struct wl_proxy* proxy;
    Original* original;  // NULL once Xwayland has destroyed its buffer
    bool released;
    uint64_t attached_at;
    struct Fresh* next;
} Fresh;

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static Pool* g_pools;
static Original* g_originals;
static Fresh* g_fresh;
static uint64_t g_attaches;

// Tools that Xwayland starts (xkbcomp) are not given the preload. Every
// shared-memory pixmap's memory stays open here until its buffer goes: as
// many files as the system lets a process have.
__attribute__((constructor)) static void set_up(void) {
    unsetenv("LD_PRELOAD");
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

static const struct wl_interface* interface_of(struct wl_proxy* proxy) {
    // A proxy starts with its wl_object, whose first field is its interface.
    return *(const struct wl_interface* const*)proxy;
}

static struct wl_proxy* marshal(struct wl_proxy* proxy, uint32_t opcode, const struct wl_interface* interface,
                                uint32_t version, uint32_t flags, union wl_argument* args) {
    return wl_proxy_marshal_array_flags(proxy, opcode, interface, version, flags, args);
}

static void read_arguments(const char* signature, union wl_argument* args, va_list ap) {
    int i = 0;
    for (const char* c = signature; *c && i < kMaxArgs; ++c) {
        switch (*c) {
        case 'i': args[i++].i = va_arg(ap, int32_t); break;
        case 'u': args[i++].u = va_arg(ap, uint32_t); break;
        case 'f': args[i++].f = va_arg(ap, wl_fixed_t); break;
        case 's': args[i++].s = va_arg(ap, const char*); break;
        case 'o':
        case 'n': args[i++].o = va_arg(ap, struct wl_object*); break;
        case 'a': args[i++].a = va_arg(ap, struct wl_array*); break;
        case 'h': args[i++].h = va_arg(ap, int32_t); break;
        default: break;  // '?' and version digits
        }
    }
}

static Original* original_of(struct wl_proxy* proxy) {
    for (Original* o = g_originals; o; o = o->next)
        if (o->proxy == proxy) return o;
    return NULL;
}

static void fresh_released(void* data, struct wl_buffer* buffer) {
    (void)buffer;
    Fresh* fresh = data;
    struct wl_proxy* original = NULL;
    pthread_mutex_lock(&g_lock);
    fresh->released = true;
    if (fresh->original) original = fresh->original->proxy;
    pthread_mutex_unlock(&g_lock);
    // Xwayland's own release handler, as if the compositor had released its buffer.
    const struct wl_buffer_listener* listener = original ? wl_proxy_get_listener(original) : NULL;
    if (listener && listener->release) listener->release(wl_proxy_get_user_data(original), (struct wl_buffer*)original);
}

static const struct wl_buffer_listener kFreshListener = {fresh_released};

// Released fresh buffers from before the last few attaches (the compositor may
// still be drawing the latest). Called with the lock held.
static void destroy_old_fresh(void) {
    Fresh** link = &g_fresh;
    while (*link) {
        Fresh* f = *link;
        if (f->released && f->attached_at + kKeptReleased <= g_attaches) {
            union wl_argument none[1];
            marshal(f->proxy, WL_BUFFER_DESTROY, NULL, wl_proxy_get_version(f->proxy), WL_MARSHAL_FLAG_DESTROY, none);
            *link = f->next;
            free(f);
        } else {
            link = &f->next;
        }
    }
}

// A fresh buffer on the original's memory, or NULL. Called with the lock held.
static struct wl_proxy* fresh_for(Original* o) {
    if (!o->own_pool) {
        union wl_argument args[3] = {{.o = NULL}, {.h = o->fd}, {.i = o->size}};
        o->own_pool = marshal(o->shm, WL_SHM_CREATE_POOL, &wl_shm_pool_interface, wl_proxy_get_version(o->shm), 0, args);
        if (!o->own_pool) return NULL;
    }
    union wl_argument args[6] = {{.o = NULL},       {.i = o->offset}, {.i = o->width},
                                 {.i = o->height},  {.i = o->stride}, {.u = o->format}};
    struct wl_proxy* proxy = marshal(o->own_pool, WL_SHM_POOL_CREATE_BUFFER, &wl_buffer_interface,
                                     wl_proxy_get_version(o->own_pool), 0, args);
    Fresh* fresh = calloc(1, sizeof *fresh);
    if (!proxy || !fresh) {
        free(fresh);
        return proxy;
    }
    fresh->proxy = proxy;
    fresh->original = o;
    fresh->attached_at = g_attaches;
    fresh->next = g_fresh;
    g_fresh = fresh;
    wl_proxy_add_listener(proxy, (void (**)(void))&kFreshListener, fresh);
    return proxy;
}

static void forget_pool(struct wl_proxy* proxy) {
    for (Pool** link = &g_pools; *link; link = &(*link)->next) {
        Pool* p = *link;
        if (p->proxy != proxy) continue;
        *link = p->next;
        close(p->fd);
        free(p);
        return;
    }
}

static void forget_original(struct wl_proxy* proxy) {
    for (Original** link = &g_originals; *link; link = &(*link)->next) {
        Original* o = *link;
        if (o->proxy != proxy) continue;
        *link = o->next;
        for (Fresh* f = g_fresh; f; f = f->next)
            if (f->original == o) f->original = NULL;
        if (o->own_pool) {
            union wl_argument none[1];
            marshal(o->own_pool, WL_SHM_POOL_DESTROY, NULL, wl_proxy_get_version(o->own_pool), WL_MARSHAL_FLAG_DESTROY,
                    none);
        }
        close(o->fd);
        free(o);
        return;
    }
}

PRELOAD_EXPORT struct wl_proxy* wl_proxy_marshal_flags(struct wl_proxy* proxy, uint32_t opcode,
                                                       const struct wl_interface* interface, uint32_t version,
                                                       uint32_t flags, ...) {
    union wl_argument args[kMaxArgs];
    const struct wl_interface* of = interface_of(proxy);
    va_list ap;
    va_start(ap, flags);
    read_arguments(of->methods[opcode].signature, args, ap);
    va_end(ap);

    if (of == &wl_surface_interface && opcode == WL_SURFACE_ATTACH && args[0].o) {
        pthread_mutex_lock(&g_lock);
        ++g_attaches;
        destroy_old_fresh();
        Original* o = original_of((struct wl_proxy*)args[0].o);
        struct wl_proxy* fresh = o ? fresh_for(o) : NULL;
        if (fresh) args[0].o = (struct wl_object*)fresh;
        struct wl_proxy* result = marshal(proxy, opcode, interface, version, flags, args);
        pthread_mutex_unlock(&g_lock);
        return result;
    }
    if (of == &wl_buffer_interface && opcode == WL_BUFFER_DESTROY) {
        pthread_mutex_lock(&g_lock);
        forget_original(proxy);
        pthread_mutex_unlock(&g_lock);
        return marshal(proxy, opcode, interface, version, flags, args);
    }
    if (of == &wl_shm_pool_interface && (opcode == WL_SHM_POOL_DESTROY || opcode == WL_SHM_POOL_RESIZE)) {
        pthread_mutex_lock(&g_lock);
        if (opcode == WL_SHM_POOL_DESTROY) {
            forget_pool(proxy);
        } else {
            for (Pool* p = g_pools; p; p = p->next)
                if (p->proxy == proxy) p->size = args[0].i;
        }
        pthread_mutex_unlock(&g_lock);
        return marshal(proxy, opcode, interface, version, flags, args);
    }

    struct wl_proxy* result = marshal(proxy, opcode, interface, version, flags, args);
    if (!result) return result;
    if (of == &wl_shm_interface && opcode == WL_SHM_CREATE_POOL) {
        Pool* p = calloc(1, sizeof *p);
        if (p && (p->fd = dup(args[1].h)) >= 0) {
            p->proxy = result;
            p->shm = proxy;
            p->size = args[2].i;
            pthread_mutex_lock(&g_lock);
            p->next = g_pools;
            g_pools = p;
            pthread_mutex_unlock(&g_lock);
        } else {
            free(p);
        }
    } else if (of == &wl_shm_pool_interface && opcode == WL_SHM_POOL_CREATE_BUFFER) {
        pthread_mutex_lock(&g_lock);
        Pool* p = g_pools;
        while (p && p->proxy != proxy) p = p->next;
        Original* o = p ? calloc(1, sizeof *o) : NULL;
        if (o && (o->fd = dup(p->fd)) >= 0) {
            o->proxy = result;
            o->shm = p->shm;
            o->size = p->size;
            o->offset = args[1].i;
            o->width = args[2].i;
            o->height = args[3].i;
            o->stride = args[4].i;
            o->format = args[5].u;
            o->next = g_originals;
            g_originals = o;
        } else {
            free(o);
        }
        pthread_mutex_unlock(&g_lock);
    }
    return result;
}
