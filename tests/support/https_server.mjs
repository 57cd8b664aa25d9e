// A static HTTPS file server on 127.0.0.1 for the updater's tests.
// Usage: node https_server.mjs <root folder> <key.pem> <cert.pem> <request log>
// Prints the port it listens on as one line once it accepts connections.
// Every request is appended to the log as one JSON line (path and headers).
import { appendFileSync, readFile, readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { join, normalize, sep } from 'node:path';

const [root, keyFile, certFile, logFile] = process.argv.slice(2);

const server = createServer({ key: readFileSync(keyFile), cert: readFileSync(certFile) }, (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'https://127.0.0.1').pathname);
  appendFileSync(logFile, JSON.stringify({ path, accept: request.headers.accept ?? '',
    userAgent: request.headers['user-agent'] ?? '' }) + '\n');
  const file = normalize(join(root, path));
  if (!file.startsWith(normalize(root) + sep)) {
    response.writeHead(403).end();
    return;
  }
  readFile(file, (error, bytes) => {
    if (error) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Length': bytes.length }).end(bytes);
  });
});

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${server.address().port}\n`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
