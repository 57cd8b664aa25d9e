// Serves the bundled page from 127.0.0.1 under the same security policy the
// program uses, so a test sees what the embedded page sees.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
const POLICY = "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:";

async function firstFound(roots, path) {
  for (const root of roots) {
    const file = join(root, path);
    if (!file.startsWith(root)) return null;
    try {
      return { file, body: await readFile(file) };
    } catch {
      // Not in this folder; try the next one.
    }
  }
  return null;
}

// Serves the first folder that holds a requested file.
export async function serve(...roots) {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const found = await firstFound(roots, path === '/' ? 'index.html' : path);
    if (!found) {
      response.writeHead(404).end();
      return;
    }
    {
      const { file, body } = found;
      response.writeHead(200, {
        'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
        'content-security-policy': POLICY,
        'cache-control': 'no-store',
      });
      response.end(body);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((resolve) => server.close(resolve)) };
}
