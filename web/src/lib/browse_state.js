// What the Browse tab shows. The state names the table and page it belongs to, so
// the panel never draws one table's rows under another table's title: a load under
// way shows no rows, a failed load shows its error, and only the reply of the newest
// load is taken (an earlier, slower reply is dropped).
export const BROWSE_IDLE = { seq: 0, schema: '', name: '', page: 0, data: null, error: '', loading: false };

export function browseReducer(state, action) {
  switch (action.type) {
    case 'start':
      return {
        seq: action.seq, schema: action.schema, name: action.name, page: action.page,
        data: null, error: '', loading: true,
      };
    case 'loaded':
      if (action.seq !== state.seq) return state;
      return { ...state, data: action.data, loading: false };
    case 'failed':
      if (action.seq !== state.seq) return state;
      return { ...state, error: action.error || 'Loading failed', loading: false };
    default:
      return state;
  }
}
