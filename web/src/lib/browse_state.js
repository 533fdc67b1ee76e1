// What the Browse tab shows. The state names the table and page it belongs to, so
// the panel never draws one table's rows under another table's title: opening a
// table drops the rows of the one before, while a page turn within a table keeps the
// shown page (and its page index) until the next one arrives. A failed load keeps
// the page it had and shows its error; only the reply of the newest load is taken
// (an earlier, slower reply is dropped).
export const BROWSE_IDLE = {
  seq: 0, schema: '', name: '', page: 0, wanted: 0, data: null, error: '', loading: false,
};

export function browseReducer(state, action) {
  switch (action.type) {
    case 'start': {
      const sameTable = state.data !== null && action.schema === state.schema && action.name === state.name;
      const shown = sameTable
        ? { data: state.data, page: state.page }
        : { data: null, page: action.page };
      return {
        seq: action.seq, schema: action.schema, name: action.name, wanted: action.page, ...shown,
        error: '', loading: true,
      };
    }
    case 'loaded':
      if (action.seq !== state.seq) return state;
      return { ...state, data: action.data, page: state.wanted, loading: false };
    case 'failed':
      if (action.seq !== state.seq) return state;
      return { ...state, error: action.error || 'Loading failed', loading: false };
    default:
      return state;
  }
}
