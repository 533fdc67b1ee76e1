import { describe, expect, test } from 'vitest';
import { replyErrorText } from './http.js';

describe('replyErrorText', () => {
  test.each([
    [500, '{"error":"db error: ERROR: relation \\"public.dup\\" does not exist"}',
      'db error: ERROR: relation "public.dup" does not exist'],
    [404, '{"error":"Table not found"}', 'Table not found'],
    [400, 'Unsupported format. Use csv, json, or sql.', 'Unsupported format. Use csv, json, or sql.'],
    [400, 'Failed to deserialize query string: invalid digit found in string\n',
      'Failed to deserialize query string: invalid digit found in string'],
    // JSON that is not the error object is shown as it came
    [502, '{"message":"x"}', '{"message":"x"}'],
    [503, '', 'HTTP 503'],
  ])('%i %j', async (status, body, expected) => {
    expect(await replyErrorText(new Response(body, { status }))).toBe(expected);
  });
});
