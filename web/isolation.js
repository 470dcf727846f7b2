// The page's service worker. A static host that does not send the headers of cross-origin
// isolation gets them here, on every response from the page's own site: an isolated page
// has shared memory, which the threaded build needs.
'use strict';
self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });
self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  // The browser itself may ask for a cached copy only, which fetch refuses outside 'same-origin'.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(fetch(request).then(function (response) {
    if (response.type === 'opaqueredirect' || response.status === 0) return response;
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    headers.set('Cross-Origin-Resource-Policy', 'same-origin');
    return new Response(response.body,
                        { status: response.status, statusText: response.statusText, headers: headers });
  }));
});
