// A stand-in Google on 127.0.0.1 for the whole-app tests and the benchmark: the token, userinfo, Drive and
// Sheets requests in their real shapes (form bodies, Bearer headers, JSON answers and errors), one
// spreadsheet with one tab, and every request recorded.
import http from 'node:http';
import type { AddressInfo } from 'node:net';

export interface StandInRequest {
  method: string;
  url: string;
  authorization: string;
  contentType: string;
  body: string;
}

export interface GoogleStandIn {
  /** For LARKSPUR_GOOGLE_BASE_URL. */
  base: string;
  requests: StandInRequest[];
  /** Milliseconds from each request's arrival to its answer having been written. */
  handlingMs: number[];
  close(): Promise<void>;
}

export interface StandInOptions {
  code: string;
  accessToken: string;
  refreshToken: string;
  email: string;
  spreadsheet: { id: string; name: string; tab: string; headers: string[] };
}

export async function startGoogleStandIn(o: StandInOptions): Promise<GoogleStandIn> {
  const requests: StandInRequest[] = [];
  const handlingMs: number[] = [];
  const sheetPath = `/v4/spreadsheets/${encodeURIComponent(o.spreadsheet.id)}`;
  const tab = encodeURIComponent(o.spreadsheet.tab).replace(/'/g, '%27');

  const answer = (r: StandInRequest): [number, unknown] => {
    const [path, query = ''] = r.url.split('?');
    const bearer = r.authorization === `Bearer ${o.accessToken}`;
    if (path === '/token' && r.method === 'POST') {
      const form = new URLSearchParams(r.body);
      if (form.get('grant_type') === 'authorization_code' && form.get('code') === o.code)
        return [200, { access_token: o.accessToken, refresh_token: o.refreshToken, expires_in: 3600, token_type: 'Bearer' }];
      if (form.get('grant_type') === 'refresh_token' && form.get('refresh_token') === o.refreshToken)
        return [200, { access_token: o.accessToken, expires_in: 3600 }];
      return [400, { error: 'invalid_grant', error_description: 'Bad Request' }];
    }
    if (!bearer) return [401, { error: { code: 401, message: 'Request had invalid authentication credentials.', status: 'UNAUTHENTICATED' } }];
    if (path === '/oauth2/v2/userinfo') return [200, { id: '1', email: o.email, verified_email: true }];
    if (path === '/drive/v3/files') return [200, { files: [{ id: o.spreadsheet.id, name: o.spreadsheet.name }] }];
    if (path === sheetPath && query.startsWith('fields=sheets.properties'))
      return [200, { sheets: [{ properties: { sheetId: 0, title: o.spreadsheet.tab } }] }];
    if (path === `${sheetPath}/values/${tab}%211%3A1`) return [200, { range: `${o.spreadsheet.tab}!A1:Z1`, values: [o.spreadsheet.headers] }];
    if (path.startsWith(`${sheetPath}/values/`) && path.endsWith(':append') && r.method === 'POST') {
      const rows = (JSON.parse(r.body) as { values: unknown[][] }).values;
      return [200, { spreadsheetId: o.spreadsheet.id, updates: { updatedRows: rows.length, updatedRange: `${o.spreadsheet.tab}!A2:B2` } }];
    }
    return [404, { error: { code: 404, message: 'Requested entity was not found.' } }];
  };

  const server = http.createServer((req, res) => {
    const started = performance.now();
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      const r: StandInRequest = {
        method: req.method ?? '',
        url: req.url ?? '',
        authorization: String(req.headers.authorization ?? ''),
        contentType: String(req.headers['content-type'] ?? ''),
        body,
      };
      requests.push(r);
      const [status, json] = answer(r);
      const text = JSON.stringify(json);
      res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
      res.end(text, () => handlingMs.push(performance.now() - started));
    });
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    base: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    requests,
    handlingMs,
    close: () => {
      server.closeAllConnections();
      return new Promise<void>((ok) => server.close(() => ok()));
    },
  };
}
